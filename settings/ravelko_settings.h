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
// The Wine prefix a first run found Bolvane in (or was given): used when WINEPREFIX is not set.
inline constexpr std::string_view kWinePrefix = "WinePrefix";

inline constexpr std::int32_t kFormLeftDefault = 65535;
inline constexpr std::int32_t kFormTopDefault = 65535;
inline constexpr std::string_view kBolvaneDefault = "";
inline constexpr std::string_view kEditorDefault = "notepad.exe";
inline constexpr bool kIcedFileDefault = false;
inline constexpr bool kAutoExitDefault = true;
inline constexpr std::int32_t kFontSizeDefault = 11;
inline constexpr std::string_view kWinePrefixDefault = "";

}  // namespace settings

// The values as the file holds them (texts in cp932); a fresh record holds the defaults. The Wine
// prefix is a host path as the file holds it (cp932 bytes of its UTF-8 name).
struct RavelkoSettings {
  std::int32_t formLeft = settings::kFormLeftDefault;
  std::int32_t formTop = settings::kFormTopDefault;
  std::string bolvane{settings::kBolvaneDefault};
  std::string editor{settings::kEditorDefault};
  bool icedFile = settings::kIcedFileDefault;
  bool autoExit = settings::kAutoExitDefault;
  std::int32_t fontSize = settings::kFontSizeDefault;
  std::string winePrefix{settings::kWinePrefixDefault};
  bool operator==(const RavelkoSettings&) const = default;
};

// Reads the values from the section "Ravelko"; a missing or unreadable value gives its default.
RavelkoSettings LoadRavelkoSettings(const SettingsStore& store);

// Writes the values in the order of the keys above with one replacement of the file (the Wine
// prefix only when there is one, so a file that never had one keeps its seven keys): a close that
// is killed, or a write that is refused (ProfileWriteError), leaves the old file whole.
void SaveRavelkoSettings(SettingsStore& store, const RavelkoSettings& values);

}  // namespace ravelko
