// Errors raised by the system services the program stands on. The program catches none of them
// inside its handlers; the window shows text() followed by "。".
#pragma once

#include <stdexcept>
#include <string>

#include "platform/places/private_place.h"
#include "text/dos_error.h"

namespace ravelko {

// The text the run time shows for a DOS error code (code page 932, without the closing "。");
// "I/O エラー (%d)" for a code it has no text for.
std::string DosErrorText(DosError error);

class PlatformError : public std::runtime_error {
 public:
  // text: the message in code page 932, without the closing "。".
  explicit PlatformError(std::string text) : std::runtime_error(text), text_(std::move(text)) {}
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

// The run time's input/output error with its DOS error code; its text is DosErrorText(code).
class DosIoError : public PlatformError {
 public:
  explicit DosIoError(DosError code);
  DosError code() const noexcept { return code_; }

 private:
  DosError code_;
};

// The run time's words for running out of memory, "メモリが足りません" (code page 932).
const std::string& OutOfMemoryText();

// The run time's out-of-memory error; its text is OutOfMemoryText().
class OutOfMemoryError : public PlatformError {
 public:
  OutOfMemoryError();
};

// A settings write the profile service refused: "%s に書き込めません". reason: why, as an errno value
// (0 when not known); the text does not say it (the old service's text had no room for one).
// refusal: set when the place is refused (another user could have prepared it), so that no later
// write can succeed either; its text then follows in parentheses, as RefusalTextJapanese gives it.
class ProfileWriteError : public PlatformError {
 public:
  explicit ProfileWriteError(const std::string& fileDosName, int reason = 0,
                             PlaceRefusal refusal = PlaceRefusal::kNone);
  int reason() const noexcept { return reason_; }
  PlaceRefusal refusal() const noexcept { return refusal_; }

 private:
  int reason_;
  PlaceRefusal refusal_;
};

// Why a place is not used, in Japanese (code page 932): for the error box of a refused write.
std::string RefusalTextJapanese(PlaceRefusal refusal);

}  // namespace ravelko
