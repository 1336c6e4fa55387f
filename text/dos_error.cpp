#include "text/dos_error.h"

#include <cerrno>

namespace ravelko {

// The texts stand here as their code page 932 bytes, so that an error raised because the process
// has run out of descriptors or memory needs no converter to say so.
std::string DosErrorText(DosError error) {
  switch (error) {
    case DosError::kFileNotFound:  // ファイルが見つかりません
      return "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82"
             "\xF1";
    case DosError::kPathNotFound:  // 不正なファイル名です
      return "\x95\x73\x90\xB3\x82\xC8\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xC5\x82\xB7";
    case DosError::kTooManyOpenFiles:  // オープンしたファイルが多すぎます
      return "\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xB5\x82\xBD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x91"
             "\xBD"
             "\x82\xB7\x82\xAC\x82\xDC\x82\xB7";
    case DosError::kAccessDenied:  // ファイルへのアクセスが拒否されました
      return "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xD6\x82\xCC\x83\x41\x83\x4E\x83\x5A\x83\x58\x82\xAA\x8B"
             "\x91"
             "\x94\xDB\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD";
    case DosError::kInvalidDrive:  // 無効なドライブです
      return "\x96\xB3\x8C\xF8\x82\xC8\x83\x68\x83\x89\x83\x43\x83\x75\x82\xC5\x82\xB7";
    case DosError::kReadPastEnd:  // ファイルの末尾以降を読み込みました
      return "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x96\x96\x94\xF6\x88\xC8\x8D\x7E\x82\xF0\x93\xC7\x82"
             "\xDD"
             "\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD";
    default:  // I/O エラー (%d)
      return "I/O \x83\x47\x83\x89\x81\x5B (" + std::to_string(CodeOf(error)) + ")";
  }
}

DosError DosErrorFromErrno(int err) {
  static constexpr struct {
    int err;
    DosError code;
  } kCodes[] = {
      {ENOENT, DosError::kFileNotFound},     {ELOOP, DosError::kFileNotFound},
      {ENOTDIR, DosError::kPathNotFound},    {ENAMETOOLONG, DosError::kPathNotFound},
      {EMFILE, DosError::kTooManyOpenFiles}, {ENFILE, DosError::kTooManyOpenFiles},
      {EACCES, DosError::kAccessDenied},     {EPERM, DosError::kAccessDenied},
      {EISDIR, DosError::kAccessDenied},     {ENOMEM, DosError::kNotEnoughMemory},
      {EROFS, DosError::kWriteProtected},    {ENXIO, DosError::kNotReady},
      {ENODEV, DosError::kNotReady},         {EIO, DosError::kReadFault},
      {EBUSY, DosError::kSharingViolation},  {ETXTBSY, DosError::kSharingViolation},
      {EAGAIN, DosError::kLockViolation},    {ENOSPC, DosError::kDiskFull},
  };
  for (const auto& row : kCodes)
    if (row.err == err) return row.code;
  return DosError::kGeneralFailure;
}

}  // namespace ravelko
