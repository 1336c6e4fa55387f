// The one section of "ravelko.ini", its keys and their defaults, in the order the window reads and
// writes them; and the seven values as one record, read and written in that order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace ravelko {
namespace settings {

inline constexpr std::string_view kFileName = "ravelko.ini";
inline constexpr std::string_view kSection = "Ravelko";

inline constexpr std::string_view kFormLeft = "FormLeft";
inline constexpr std::string_view kFormTop = "FormTop";
inline constexpr std::string_view kBolvane = "Bolvane";
inline constexpr std::string_view kEditor = "Editor";
inline constexpr std::string_view kIcedFile = "IcedFile";
inline constexpr std::string_view kAutoExit = "AutoExit";
inline constexpr std::string_view kFontSize = "FontSize";

inline constexpr std::int32_t kFormLeftDefault = 65535;
inline constexpr std::int32_t kFormTopDefault = 65535;
inline constexpr std::string_view kBolvaneDefault = "";
inline constexpr std::string_view kEditorDefault = "notepad.exe";
inline constexpr bool kIcedFileDefault = false;
inline constexpr bool kAutoExitDefault = true;
inline constexpr std::int32_t kFontSizeDefault = 11;

}  // namespace settings

// The seven values as the file holds them (texts in cp932); a fresh record holds the defaults.
struct RavelkoSettings {
  std::int32_t formLeft = settings::kFormLeftDefault;
  std::int32_t formTop = settings::kFormTopDefault;
  std::string bolvane{settings::kBolvaneDefault};
  std::string editor{settings::kEditorDefault};
  bool icedFile = settings::kIcedFileDefault;
  bool autoExit = settings::kAutoExitDefault;
  std::int32_t fontSize = settings::kFontSizeDefault;
  bool operator==(const RavelkoSettings&) const = default;
};

// Reads the seven values from the section "Ravelko"; a missing or unreadable value gives its default.
RavelkoSettings LoadRavelkoSettings(const SettingsStore& store);

// Writes the seven values in the order of the keys above with one replacement of the file: a close
// that is killed, or a write that is refused (ProfileWriteError), leaves the old file whole.
void SaveRavelkoSettings(SettingsStore& store, const RavelkoSettings& values);

}  // namespace ravelko
