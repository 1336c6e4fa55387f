// The one section of "ravelko.ini", its keys and their defaults, in the order the window reads and
// writes them.
#pragma once

#include <cstdint>
#include <string_view>

namespace ravelko::settings {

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

}  // namespace ravelko::settings
