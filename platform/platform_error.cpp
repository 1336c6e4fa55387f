#include "platform/platform_error.h"

#include <string>

#include "platform/cp932.h"

namespace ravelko {

std::string DosIoErrorText(int code) {
  switch (code) {
    case 2:
      return cp932::Literal("ファイルが見つかりません");
    case 3:
      return cp932::Literal("不正なファイル名です");
    case 4:
      return cp932::Literal("オープンしたファイルが多すぎます");
    case 5:
      return cp932::Literal("ファイルへのアクセスが拒否されました");
    case 15:
      return cp932::Literal("無効なドライブです");
    case 100:
      return cp932::Literal("ファイルの末尾以降を読み込みました");
    default:
      return cp932::Literal("I/O エラー (") + std::to_string(code) + ")";
  }
}

DosIoError::DosIoError(int code) : PlatformError(DosIoErrorText(code)), code_(code) {}

OutOfMemoryError::OutOfMemoryError() : PlatformError(cp932::Literal("メモリが足りません")) {}

// The name goes in as it is (not through a format), so a '%' in it stays a '%'.
ProfileWriteError::ProfileWriteError(const std::string& fileDosName)
    : PlatformError(fileDosName + cp932::Literal(" に書き込めません")) {}

}  // namespace ravelko
