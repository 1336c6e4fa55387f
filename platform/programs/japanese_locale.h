// A Japanese UTF-8 locale for Windows programs on any desktop: the system's ja_JP.UTF-8 when it is
// generated, else one built for Ravelko's own use once, with localedef from the system's locale
// sources (/usr/share/i18n, package "locales"), in the user's cache folder.
#pragma once

#include <string>

#include "platform/common/result.h"
#include "platform/programs/wine_locale.h"
#include "platform/start/start_command.h"

namespace ravelko {

// Whether a locale of this name loads for these categories (LC_ALL_MASK: what `locale -a` would
// list), as a child of ours with our environment would load it.
bool LocaleLoads(const std::string& name, int categoryMask);

// The folder holding ja_JP.UTF-8/ (for LOCPATH) of the Japanese UTF-8 locale built in cacheFolder
// (an absolute host path, made 0700 where missing), built there first when it is not there yet
// (about a second). The build goes into a folder of its
// own that is renamed into place when whole, so a build that is killed leaves no half locale, and
// two copies building at once both end with a whole one; the work folders of killed builds (over
// ten minutes old) are removed before a new build. A build that failed is not tried again by this
// process. A failure's text says why there is none, for a person.
Result<std::string> CachedJapaneseLocale(const std::string& cacheFolder);

// The locale a Windows program's start is planned with, from our environment: LC_ALL and LOCPATH
// as WineLocaleFor says. Nothing is built here: where the locale is to be built for us, LOCPATH
// names the folder it will be built in, and `buildIn` the cache folder to build it in at the first
// start (empty when there is nothing to build). When no Japanese locale is to be had, says so once
// on standard error, with how to generate it.
struct PlannedWineLocale {
  LocaleVariables variables;
  std::string buildIn;
};
PlannedWineLocale PlanWineLocale();

// A planned start made ready to run: the Japanese locale built in `buildIn` first (no build when
// it is there already). When the build fails, the command gets the locale for when no Japanese
// one is to be had in place of LC_ALL and LOCPATH, and that is said once on standard error.
StartCommand WithJapaneseLocaleBuilt(StartCommand command, const std::string& buildIn);

}  // namespace ravelko
