/*
 * Builds the code page 932 messages that the platform errors carry. The fixed pieces live in one
 * shared table, converted before any error needs them; the functions here pick pieces by code or
 * refusal and join them, and the error constructors hand the result to PlatformError, which keeps
 * its own copy.
 */
#include "platform/places/platform_error.h"

#include <string>

#include "platform/common/cp932_convert.h"

namespace ravelko {
namespace {

// The texts are converted once, when the program loads: an error raised because the process has
// run out of file descriptors (or memory) must not need a fresh converter to say so.
struct ErrorTexts {
  std::string outOfMemory = cp932::Literal("メモリが足りません");
  // Begins with a space because the file's DOS name is put directly before it.
  std::string cannotWrite = cp932::Literal(" に書き込めません");
  std::string fileNotFound = cp932::Literal("ファイルが見つかりません");
  std::string pathNotFound = cp932::Literal("不正なファイル名です");
  std::string tooManyOpenFiles = cp932::Literal("オープンしたファイルが多すぎます");
  std::string accessDenied = cp932::Literal("ファイルへのアクセスが拒否されました");
  std::string invalidDrive = cp932::Literal("無効なドライブです");
  std::string readPastEnd = cp932::Literal("ファイルの末尾以降を読み込みました");
  std::string ioError = cp932::Literal("I/O エラー");
  std::string folderNotYours = cp932::Literal("フォルダが他のユーザーのものです");
  std::string folderOpenToOthers = cp932::Literal("フォルダに他のユーザーが書き込めます");
  std::string fileNotYours = cp932::Literal("ファイルが他のユーザーのものです");
  std::string fileOpenToOthers = cp932::Literal("ファイルに他のユーザーが書き込めます");
  std::string linkNotYours = cp932::Literal("フォルダへのリンクが他のユーザーのものです");
  std::string fileIsLink = cp932::Literal("ファイルがシンボリックリンクです");
  std::string refusedAtStart = cp932::Literal("起動時に使えないと判断した場所です");
  // Ends with a colon and a space because the reason is put directly after it.
  std::string refusedPlace = cp932::Literal("他のユーザーが用意できる場所は使いません: ");
};

// A static inside the function is built on the first call, so an error raised by another file's
// start-up code still finds the table complete.
const ErrorTexts& Texts() {
  static const ErrorTexts texts;
  return texts;
}

// Nothing reads this reference; its initializer makes the call to Texts() at load. Without it the
// conversion would wait for the first error.
[[maybe_unused]] const ErrorTexts& kLoadedAtStart = Texts();

}  // namespace

std::string DosErrorText(DosError error) {
  const ErrorTexts& texts = Texts();
  switch (error) {
    case DosError::kFileNotFound:
      return texts.fileNotFound;
    case DosError::kPathNotFound:
      return texts.pathNotFound;
    case DosError::kTooManyOpenFiles:
      return texts.tooManyOpenFiles;
    case DosError::kAccessDenied:
      return texts.accessDenied;
    case DosError::kInvalidDrive:
      return texts.invalidDrive;
    case DosError::kReadPastEnd:
      return texts.readPastEnd;
    // A code without a text of its own shows its number: if CodeOf gives 100, the text ends in "
    // (100)".
    default:
      return texts.ioError + " (" + std::to_string(CodeOf(error)) + ")";
  }
}

// The base is built before code_, so the text is made from the parameter, not the member.
DosIoError::DosIoError(DosError code) : PlatformError(DosErrorText(code)), code_(code) {}

// Returns a reference into the shared table, so asking for this text allocates nothing once the
// table is built.
const std::string& OutOfMemoryText() {
  return Texts().outOfMemory;
}

OutOfMemoryError::OutOfMemoryError() : PlatformError(OutOfMemoryText()) {}

// The name goes in as it is (not through a format), so a '%' in it stays a '%'.
ProfileWriteError::ProfileWriteError(const std::string& fileDosName, int reason, PlaceRefusal refusal)
    : PlatformError(
          fileDosName + Texts().cannotWrite +
          (refusal == PlaceRefusal::kNone ? std::string() : " (" + RefusalTextJapanese(refusal) + ")")),
      reason_(reason),
      refusal_(refusal) {}

// The result has no parentheses; ProfileWriteError adds them. kNone gives an empty text.
std::string RefusalTextJapanese(PlaceRefusal refusal) {
  const ErrorTexts& texts = Texts();
  switch (refusal) {
    case PlaceRefusal::kNone:
      return {};
    case PlaceRefusal::kFolderNotYours:
      return texts.refusedPlace + texts.folderNotYours;
    case PlaceRefusal::kFolderOpenToOthers:
      return texts.refusedPlace + texts.folderOpenToOthers;
    case PlaceRefusal::kFileNotYours:
      return texts.refusedPlace + texts.fileNotYours;
    case PlaceRefusal::kFileOpenToOthers:
      return texts.refusedPlace + texts.fileOpenToOthers;
    case PlaceRefusal::kLinkNotYours:
      return texts.refusedPlace + texts.linkNotYours;
    case PlaceRefusal::kFileIsLink:
      return texts.refusedPlace + texts.fileIsLink;
    case PlaceRefusal::kRefusedAtStart:
      return texts.refusedPlace + texts.refusedAtStart;
  }
  // Reached only by a value that is none of the enumerators, as each of them returns above.
  return {};
}

}  // namespace ravelko
