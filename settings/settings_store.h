// The settings file "ravelko.ini": one open file for the length of one handler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/places/private_place.h"
#include "platform/places/profile.h"

namespace ravelko {

// The settings file's folder: one that must be there (the program's own), or the user's config
// folder, made on the first write when missing; or a place refused because another user could
// have prepared it (see SettingsLocation): nothing is read from it, and every write is refused.
enum class SettingsFolder { kExisting, kMadeOnFirstWrite, kRefused };

using SettingsRefusal = PlaceRefusal;

// The settings file as one read finds it: its folder and the file opened and checked on their
// descriptors (see OpenPrivateFolder), every key then taken from that one read. A missing folder
// or file reads as empty; a refused place reads as empty and says why.
struct SettingsRead {
  SettingsRefusal refusal = SettingsRefusal::kNone;
  std::string content;
};
SettingsRead ReadSettingsFile(const std::string& hostPath);

class SettingsStore {
 public:
  // hostPath: where the file lives; dosName: its full path as the program names it (for errors).
  // The file is read here, once.
  SettingsStore(std::string hostPath, std::string dosName, SettingsFolder folder = SettingsFolder::kExisting);

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Each write goes straight to the file; a refused write raises ProfileWriteError. The folder is
  // opened and checked again for each write, and only its descriptor is written through; with
  // kMadeOnFirstWrite a missing folder is made before the first write, readable by the user only;
  // one that cannot be made refuses the write. A place that fails the checks refuses the write
  // with its refusal in the error.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Several keys of one section with one replacement of the file: all of them are written, or (a
  // refused write, which raises ProfileWriteError with the reason) none, and the old file stays
  // whole.
  void WriteSection(std::string_view section, const std::vector<ProfileEntry>& entries);

  const std::string& hostPath() const noexcept { return hostPath_; }
  const std::string& dosName() const noexcept { return dosName_; }
  // Why the place is not used, as the read found it (kNone when it is used).
  SettingsRefusal refusal() const noexcept { return refusal_; }

 private:
  std::string hostPath_;
  std::string dosName_;
  bool makeFolder_;
  SettingsRefusal refusal_;
  std::string content_;
};

// The run time's integer conversion of a stored value ("0x" first becomes "$"); nullopt where the
// default applies.
std::optional<std::int32_t> ParseStoredInteger(std::string_view text);

// Plain signed decimal, as integers are written.
std::string FormatStoredInteger(std::int32_t value);

// "1" or "0", as booleans are written.
std::string FormatStoredBool(bool value);

}  // namespace ravelko
