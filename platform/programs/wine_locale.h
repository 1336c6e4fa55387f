// The locale a Windows program is started with. Wine takes a program's ANSI code page from the
// character type of the locale in force and converts the names it is handed from that locale's
// character set, so a Windows editor gets a Japanese UTF-8 locale: code page 932 for Bolvane's
// Shift-JIS send-texts, and UTF-8 names (C:\MAIL\表.TXT) that arrive whole. Native editors keep
// the user's locale.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravelko {

using LocaleVariables = std::vector<std::pair<std::string, std::string>>;

inline constexpr char kJapaneseUtf8Locale[] = "ja_JP.UTF-8";

// The locale of the character type in force: LC_ALL, else LC_CTYPE, else LANG (null or empty
// counts as unset), else "C".
std::string_view CharacterTypeLocale(const char* lcAll, const char* lcCtype, const char* lang);

// "xx_YY.UTF-8", "C.utf8", "ja_JP.UTF-8@mod": the codeset is UTF-8, spelt either way, any case.
bool IsUtf8LocaleName(std::string_view name);

// A UTF-8 locale of the Japanese language: "ja_JP.UTF-8", "ja_JP.utf8", "ja.UTF-8".
bool IsJapaneseUtf8LocaleName(std::string_view name);

// The locale variables a Wine child needs so that the UTF-8 names it is handed stay whole: when the
// locale in force is not a UTF-8 one, its character type becomes C.UTF-8 (LC_ALL itself when that
// is what is set, LC_CTYPE otherwise). Empty when the locale already is UTF-8. The rule for when no
// Japanese locale is to be had.
LocaleVariables Utf8LocaleFor(const char* lcAll, const char* lcCtype, const char* lang);

// Where a Japanese UTF-8 locale comes from: the system's own (ja_JP.UTF-8 loads), one built for us
// into `folder` (handed to the child as LOCPATH), or none at all.
enum class JapaneseLocaleSource { kNone, kSystem, kBuilt };
struct JapaneseLocale {
  JapaneseLocaleSource source = JapaneseLocaleSource::kNone;
  std::string folder;  // kBuilt: the folder holding ja_JP.UTF-8/
};

// Whether a start needs a Japanese locale looked for at all: unless the character type in force is
// a Japanese UTF-8 locale that loads (one that is named but not generated is the C locale to Wine,
// and its names arrive mangled).
bool NeedsJapaneseLocale(const char* lcAll, const char* lcCtype, const char* lang, bool inForceLoads);

// The variables a Windows program's start sets: none when no Japanese locale is needed;
// LC_ALL=ja_JP.UTF-8 (and LOCPATH for a built one) when one is to be had; otherwise Utf8LocaleFor.
LocaleVariables WineLocaleFor(const char* lcAll, const char* lcCtype, const char* lang, bool inForceLoads,
                              const JapaneseLocale& japanese);

// The user's cache folder for built locales: "$XDG_CACHE_HOME/ravelko/locale" when that is an
// absolute path (a relative one counts as unset), else "$HOME/.cache/ravelko/locale"; empty when
// home is not an absolute path either.
std::string LocaleCacheFolder(const char* xdgCacheHome, std::string_view home);

// The folder of the locales built by one C library version inside the cache folder: a locale's
// binary form belongs to the library that wrote it, so an upgraded system builds anew.
std::string BuiltLocaleFolder(std::string_view cacheFolder, std::string_view libcVersion);

// How to generate the system's Japanese UTF-8 locale on Debian, for one line on standard error.
std::string_view JapaneseLocaleAdvice();

}  // namespace ravelko
