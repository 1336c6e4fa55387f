#include "platform/platform_error.h"

#include <string>

#include "platform/cp932.h"

namespace ravelko {
namespace {

// The texts are converted once, when the program loads: an error raised because the process has
// run out of file descriptors (or memory) must not need a fresh converter to say so.
struct ErrorTexts {
  std::string notFound = cp932::Literal("ファイルが見つかりません");
  std::string badName = cp932::Literal("不正なファイル名です");
  std::string tooManyOpen = cp932::Literal("オープンしたファイルが多すぎます");
  std::string accessDenied = cp932::Literal("ファイルへのアクセスが拒否されました");
  std::string badDrive = cp932::Literal("無効なドライブです");
  std::string pastEnd = cp932::Literal("ファイルの末尾以降を読み込みました");
  std::string ioErrorOpen = cp932::Literal("I/O エラー (");
  std::string outOfMemory = cp932::Literal("メモリが足りません");
  std::string cannotWrite = cp932::Literal(" に書き込めません");
};

const ErrorTexts& Texts() {
  static const ErrorTexts texts;
  return texts;
}

[[maybe_unused]] const ErrorTexts& kLoadedAtStart = Texts();

}  // namespace

std::string DosIoErrorText(int code) {
  const ErrorTexts& texts = Texts();
  switch (code) {
    case 2:
      return texts.notFound;
    case 3:
      return texts.badName;
    case 4:
      return texts.tooManyOpen;
    case 5:
      return texts.accessDenied;
    case 15:
      return texts.badDrive;
    case 100:
      return texts.pastEnd;
    default:
      return texts.ioErrorOpen + std::to_string(code) + ")";
  }
}

DosIoError::DosIoError(int code) : PlatformError(DosIoErrorText(code)), code_(code) {}

OutOfMemoryError::OutOfMemoryError() : PlatformError(Texts().outOfMemory) {}

// The name goes in as it is (not through a format), so a '%' in it stays a '%'.
ProfileWriteError::ProfileWriteError(const std::string& fileDosName)
    : PlatformError(fileDosName + Texts().cannotWrite) {}

}  // namespace ravelko
