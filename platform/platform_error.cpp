#include "platform/platform_error.h"

#include <string>

#include "platform/cp932_convert.h"

namespace ravelko {
namespace {

// The texts are converted once, when the program loads: an error raised because the process has
// run out of file descriptors (or memory) must not need a fresh converter to say so.
struct ErrorTexts {
  std::string outOfMemory = cp932::Literal("メモリが足りません");
  std::string cannotWrite = cp932::Literal(" に書き込めません");
};

const ErrorTexts& Texts() {
  static const ErrorTexts texts;
  return texts;
}

[[maybe_unused]] const ErrorTexts& kLoadedAtStart = Texts();

}  // namespace

DosIoError::DosIoError(DosError code) : PlatformError(DosErrorText(code)), code_(code) {}

OutOfMemoryError::OutOfMemoryError() : PlatformError(Texts().outOfMemory) {}

// The name goes in as it is (not through a format), so a '%' in it stays a '%'.
ProfileWriteError::ProfileWriteError(const std::string& fileDosName, int reason)
    : PlatformError(fileDosName + Texts().cannotWrite), reason_(reason) {}

}  // namespace ravelko
