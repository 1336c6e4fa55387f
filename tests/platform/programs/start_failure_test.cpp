// The reasons of a failed start: one table, English for a terminal, Japanese for the error box.
#include "platform/programs/start_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/common/cp932_convert.h"

namespace ravelko {
namespace {

TEST(StartFailureText, EachReasonInBothLanguages) {
  struct Case {
    StartFailure failure;
    // Stays 0 for the reasons that need no errno. For kSystem it selects the text: ENOENT is
    // expected as strerror(ENOENT) in English and as a sentence of its own in Japanese.
    int error;
    std::string english;
    std::string japanese;  // UTF-8
  };
  // The kSystem rows take their English from strerror at run time, so the test follows the C
  // library's wording. EMFILE and ENFILE share one Japanese sentence, so the Japanese text alone
  // does not tell which of the two was hit.
  const Case cases[] = {
      {StartFailure::kNotFound, 0, "program not found", "プログラムが見つかりません"},
      {StartFailure::kNotAProgram, 0, "not a program", "プログラムではありません"},
      {StartFailure::kNoWine, 0, "a Windows program, and no Wine to run it (install wine, or set WINELOADER)",
       "Windows のプログラムですが、動かす Wine がありません"},
      {StartFailure::kRefusedPrefix, 0, "the Wine prefix is not yours, so it is refused",
       "Wine のプレフィックスが自分のものではないため使えません"},
      {StartFailure::kNoDisplay, 0, "no display for a Windows program",
       "Windows のプログラムを表示するディスプレイがありません"},
      {StartFailure::kSystem, ENOENT, std::strerror(ENOENT), "ファイルが見つかりません"},
      {StartFailure::kSystem, EACCES, std::strerror(EACCES), "アクセスが拒否されました"},
      {StartFailure::kSystem, ENOMEM, std::strerror(ENOMEM), "メモリが足りません"},
      {StartFailure::kSystem, EAGAIN, std::strerror(EAGAIN), "プロセスの数が上限に達しています"},
      {StartFailure::kSystem, EMFILE, std::strerror(EMFILE), "オープンしたファイルが多すぎます"},
      {StartFailure::kSystem, ENFILE, std::strerror(ENFILE), "オープンしたファイルが多すぎます"},
      {StartFailure::kSystem, ENOEXEC, std::strerror(ENOEXEC), "実行できない形式のファイルです"},
      // An errno the table has no Japanese for keeps the system's own words.
      {StartFailure::kSystem, EDOM, std::strerror(EDOM), std::strerror(EDOM)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(StartFailureText(c.failure, c.error), c.english);
    // The table is written in UTF-8 but the result is expected in CP932, so the row goes through
    // cp932::Literal first; comparing the UTF-8 bytes directly would fail for the Japanese
    // sentences.
    EXPECT_EQ(StartFailureTextJapanese(c.failure, c.error), cp932::Literal(c.japanese));
  }
}

}  // namespace
}  // namespace ravelko
