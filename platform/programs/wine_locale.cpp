/*
 * Chooses the locale variables to add to a Windows program's start, working only on values the
 * caller passes in, without reading the environment or the disk. The variable in force is picked
 * by precedence, its name is split into language and codeset, and the outcome decides between a
 * Japanese locale and a plain UTF-8 one. An empty list means that the inherited locale stays as it
 * is.
 */
#include "platform/programs/wine_locale.h"

#include "text/cp932_bytes.h"
#include "text/env_value.h"
#include "text/host_path.h"

namespace ravelko {
namespace {

// The codeset of "language_TERRITORY.codeset@modifier": between the dot and the at sign.
std::string_view Codeset(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view rest = name.substr(dot + 1);
  // Without an '@', find gives npos and substr keeps the whole rest: "ja_JP.UTF-8@mod" and
  // "ja_JP.UTF-8" both yield "UTF-8".
  return rest.substr(0, rest.find('@'));
}

// The language of "language_TERRITORY.codeset@modifier".
std::string_view Language(std::string_view name) {
  return name.substr(0, name.find_first_of("_.@"));
}

}  // namespace

std::string_view CharacterTypeLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  // The view points into the caller's string, so it must not outlive it.
  return IsSet(lcAll) ? lcAll : IsSet(lcCtype) ? lcCtype : IsSet(lang) ? lang : "C";
}

bool IsUtf8LocaleName(std::string_view name) {
  const auto codeset = Codeset(name);
  return cp932::EqualIgnoringCase(codeset, "UTF-8") || cp932::EqualIgnoringCase(codeset, "UTF8");
}

bool IsJapaneseUtf8LocaleName(std::string_view name) {
  return Language(name) == "ja" && IsUtf8LocaleName(name);
}

LocaleVariables Utf8LocaleFor(const char* lcAll, const char* lcCtype, const char* lang) {
  if (IsUtf8LocaleName(CharacterTypeLocale(lcAll, lcCtype, lang))) return {};
  // LC_ALL outranks LC_CTYPE, so once it is set only replacing it has an effect. With only
  // LANG=ja_JP.eucJP, setting LC_CTYPE changes the character type and leaves the other categories
  // to LANG.
  if (IsSet(lcAll)) return {{"LC_ALL", "C.UTF-8"}};
  return {{"LC_CTYPE", "C.UTF-8"}};
}

bool NeedsJapaneseLocale(const char* lcAll, const char* lcCtype, const char* lang, bool inForceLoads) {
  return !(inForceLoads && IsJapaneseUtf8LocaleName(CharacterTypeLocale(lcAll, lcCtype, lang)));
}

LocaleVariables WineLocaleFor(const char* lcAll, const char* lcCtype, const char* lang, bool inForceLoads,
                              const JapaneseLocale& japanese) {
  if (!NeedsJapaneseLocale(lcAll, lcCtype, lang, inForceLoads)) return {};
  switch (japanese.source) {
    case JapaneseLocaleSource::kSystem:
      return {{"LC_ALL", kJapaneseUtf8Locale}};
    case JapaneseLocaleSource::kBuilt:
      return {{"LC_ALL", kJapaneseUtf8Locale}, {"LOCPATH", japanese.folder}};
    case JapaneseLocaleSource::kNone:
      break;
  }
  // Reached only for kNone.
  return Utf8LocaleFor(lcAll, lcCtype, lang);
}

std::string LocaleCacheFolder(const char* xdgCacheHome, std::string_view home) {
  if (IsSet(xdgCacheHome) && IsHostPath(xdgCacheHome)) return JoinHost(xdgCacheHome, "ravelko/locale");
  if (IsHostPath(home)) return JoinHost(home, ".cache/ravelko/locale");
  return {};
}

std::string BuiltLocaleFolder(std::string_view cacheFolder, std::string_view libcVersion) {
  return JoinHost(cacheFolder, "glibc-" + std::string(libcVersion));
}

std::string_view JapaneseLocaleAdvice() {
  return "generate it once as root with: sed -i 's/^# *ja_JP.UTF-8/ja_JP.UTF-8/' /etc/locale.gen && "
         "locale-gen (or choose ja_JP.UTF-8 in dpkg-reconfigure locales)";
}

}  // namespace ravelko
