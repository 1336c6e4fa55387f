#include "platform/programs/start_failure.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/common/cp932_convert.h"
#include "platform/places/platform_error.h"

namespace ravelko {
namespace {

struct Reason {
  StartFailure failure;
  const char* english;
  const char* japanese;  // UTF-8 in the source, code page 932 when shown (converted at load)
};

constexpr Reason kReasons[] = {
    {StartFailure::kNone, "started", "起動しました"},
    {StartFailure::kNotFound, "program not found", "プログラムが見つかりません"},
    {StartFailure::kNotAProgram, "not a program", "プログラムではありません"},
    {StartFailure::kNoWine, "a Windows program, and no Wine to run it (install wine, or set WINELOADER)",
     "Windows のプログラムですが、動かす Wine がありません"},
    {StartFailure::kRefusedPrefix, "the Wine prefix is not yours, so it is refused",
     "Wine のプレフィックスが自分のものではないため使えません"},
    {StartFailure::kNoDisplay, "no display for a Windows program",
     "Windows のプログラムを表示するディスプレイがありません"},
};

// The errnos a start commonly meets, in Japanese; any other is shown in the system's own words.
// nullptr: the words the run time has for the same failure of a file service.
struct ErrnoReason {
  int error;
  const char* japanese;
};

constexpr ErrnoReason kErrnoReasons[] = {
    {ENOENT, nullptr},
    {EACCES, "アクセスが拒否されました"},
    {EPERM, "アクセスが拒否されました"},
    {ENOMEM, nullptr},
    {EAGAIN, "プロセスの数が上限に達しています"},
    {EMFILE, nullptr},
    {ENFILE, nullptr},
    {ENOEXEC, "実行できない形式のファイルです"},
    {E2BIG, "引数が長すぎます"},
    {ETXTBSY, "ファイルが使用中です"},
    {ENAMETOOLONG, "ファイル名が長すぎます"},
    {ELOOP, "シンボリックリンクが多すぎます"},
    {ENOTDIR, "フォルダではない名前があります"},
    {EIO, "入出力エラーです"},
};

// The Japanese texts in code page 932, converted once when the program loads, as the other error
// texts are: a start that failed for want of descriptors must not need a converter to say so.
struct JapaneseTexts {
  std::vector<std::string> reasons;       // by the index in kReasons
  std::vector<std::string> errnoReasons;  // by the index in kErrnoReasons
};

const JapaneseTexts& Japanese() {
  static const JapaneseTexts texts = [] {
    JapaneseTexts made;
    for (const Reason& reason : kReasons) made.reasons.push_back(cp932::Literal(reason.japanese));
    for (const ErrnoReason& known : kErrnoReasons)
      made.errnoReasons.push_back(known.japanese != nullptr ? cp932::Literal(known.japanese)
                                  : known.error == ENOMEM   ? OutOfMemoryText()
                                                            : DosErrorText(DosErrorFromErrno(known.error)));
    return made;
  }();
  return texts;
}

[[maybe_unused]] const JapaneseTexts& kJapaneseLoadedAtStart = Japanese();

const Reason* ReasonFor(StartFailure failure) {
  for (const Reason& reason : kReasons)
    if (reason.failure == failure) return &reason;
  return nullptr;
}

}  // namespace

std::string StartFailureText(StartFailure failure, int error) {
  if (const Reason* reason = ReasonFor(failure)) return reason->english;
  return std::strerror(error);
}

std::string StartFailureTextJapanese(StartFailure failure, int error) {
  const JapaneseTexts& texts = Japanese();
  if (const Reason* reason = ReasonFor(failure))
    return texts.reasons[static_cast<std::size_t>(reason - std::begin(kReasons))];
  for (std::size_t k = 0; k < std::size(kErrnoReasons); ++k)
    if (kErrnoReasons[k].error == error) return texts.errnoReasons[k];
  return cp932::FromUtf8(std::strerror(error));
}

}  // namespace ravelko
