// A Japanese UTF-8 locale for Windows programs on any desktop: the system's ja_JP.UTF-8 when it is
// generated, else one built for Ravelko's own use once, with localedef from the system's locale
// sources (/usr/share/i18n, package "locales"), in the user's cache folder.
#pragma once

#include <string>

#include "platform/wine_locale.h"

namespace ravelko {

// Whether a locale of this name loads for these categories (LC_ALL_MASK: what `locale -a` would
// list), as a child of ours with our environment would load it.
bool LocaleLoads(const std::string& name, int categoryMask);

struct BuiltLocale {
  std::string folder;   // the folder holding ja_JP.UTF-8/, for LOCPATH; empty when none
  std::string problem;  // why there is none
};

// The Japanese UTF-8 locale built in cacheFolder (an absolute host path, made 0700 where missing),
// built there first when it is not there yet (about a second). The build goes into a folder of its
// own that is renamed into place when whole, so a build that is killed leaves no half locale, and
// two copies building at once both end with a whole one; the work folders of killed builds (over
// ten minutes old) are removed before a new build. A build that failed is not tried again by this
// process.
BuiltLocale CachedJapaneseLocale(const std::string& cacheFolder);

// The locale variables for a Windows program's start, from our environment: LC_ALL and LOCPATH as
// WineLocaleFor says. When no Japanese locale is to be had, says so once on standard error, with
// how to generate it.
LocaleVariables WineLocaleFromEnvironment();

}  // namespace ravelko
