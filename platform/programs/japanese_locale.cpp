#include "platform/programs/japanese_locale.h"

#include <gnu/libc-version.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "platform/places/private_folder.h"
#include "platform/places/private_place.h"
#include "platform/programs/child_process.h"
#include "platform/programs/program_search.h"
#include "text/control_picture.h"
#include "text/host_path.h"

namespace ravelko {
namespace {

constexpr auto kBuildTimeLimit = std::chrono::seconds(60);
constexpr auto kStaleBuildAge = std::chrono::minutes(10);
constexpr char kBuildPrefix[] = ".build-";

// The builds that failed in this process, by folder: not tried again.
std::mutex buildMutex;
std::set<std::string> failedBuilds;  // guarded by buildMutex

// A whole build: renamed into place only after localedef wrote every category.
bool HoldsJapaneseLocale(const std::string& folder) {
  return IsRegularFile(JoinHost(JoinHost(folder, kJapaneseUtf8Locale), "LC_CTYPE"));
}

// Whether localedef can build the locale on this system: its path, or why not.
Result<std::string> Localedef() {
  const std::optional<std::string> localedef = FindOnPath("localedef");
  if (!localedef) return Failure(ENOENT, "localedef is not installed");
  if (!IsRegularFile("/usr/share/i18n/charmaps/UTF-8.gz") && !IsRegularFile("/usr/share/i18n/charmaps/UTF-8"))
    return Failure(ENOENT, "the locale sources are not installed (package locales)");
  return *localedef;
}

// Runs localedef for ja_JP in UTF-8 into outputFolder.
Result<void> RunLocaledef(const std::string& outputFolder) {
  const Result<std::string> localedef = Localedef();
  if (!localedef) return localedef.failure();
  std::vector<std::string> args = {*localedef, "-i",    "ja_JP",
                                   "-f",       "UTF-8", JoinHost(outputFolder, kJapaneseUtf8Locale)};
  Result<ChildProcess> child = ChildProcess::Start(args);
  if (!child) return Failure(child.error(), "localedef could not be started");
  const Result<int> status = child->WaitUntil(std::chrono::steady_clock::now() + kBuildTimeLimit);
  if (status.error() == ETIMEDOUT) return Failure(ETIMEDOUT, "localedef took too long");
  if (!status) return Failure(status.error(), "localedef could not be waited for");
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return Failure(EIO, "localedef failed");
  return {};
}

// The work folders of builds that were killed (a build takes about a second): gone before a new one.
void RemoveStaleBuilds(const std::string& cacheFolder) {
  std::error_code ec;
  const auto oldest = std::filesystem::file_time_type::clock::now() - kStaleBuildAge;
  for (const auto& entry : std::filesystem::directory_iterator(cacheFolder, ec)) {
    if (!entry.path().filename().string().starts_with(kBuildPrefix)) continue;
    std::error_code ignored;
    const auto written = entry.last_write_time(ignored);
    if (!ignored && written < oldest) std::filesystem::remove_all(entry.path(), ignored);
  }
}

Result<void> BuildInto(const std::string& cacheFolder, const std::string& folder) {
  if (const Result<void> made = MakePrivateFolders(cacheFolder); !made)
    return Failure(made.error(), "the cache folder " + cacheFolder + " could not be made");
  RemoveStaleBuilds(cacheFolder);
  std::string work = cacheFolder + "/" + kBuildPrefix + "XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) return Failure(errno, "no folder for the build in " + cacheFolder);
  Result<void> built = RunLocaledef(work);
  // Another copy may have put its build in place meanwhile; then ours is not needed.
  if (built && ::rename(work.c_str(), folder.c_str()) != 0 && !HoldsJapaneseLocale(folder))
    built = Failure(errno, "the built locale could not be put in place");
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return built;
}

// Whether the cached locale may be used: each folder that leads to it from the
// program's own folder in the cache home down is checked as the settings folder is, since what
// it holds is handed to the user's Windows editors. Folders not there yet are made by the user.
Result<void> CacheFolderUsable(const std::string& cacheFolder, const std::string& folder) {
  for (const std::string& each :
       {HostFolderOf(cacheFolder), cacheFolder, folder, folder + "/" + kJapaneseUtf8Locale}) {
    const PrivateFolder opened = OpenPrivateFolder(each, ::geteuid());
    if (opened.refusal != PlaceRefusal::kNone)
      return Failure(EPERM, "the cache folder " + each + " is not used: " + RefusalText(opened.refusal));
  }
  return {};
}

std::string_view HomeVariable() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

void SayNoJapaneseLocale(const std::string& problem) {
  static std::once_flag said;
  std::call_once(said, [&] {
    // The problem names folders from the environment: shown by the one rule for printed lines.
    const std::string line =
        "ravelko: Windows editors start without Japanese (no " + std::string(kJapaneseUtf8Locale) +
        " locale, and none could be built: " + problem + "); " + std::string(JapaneseLocaleAdvice());
    std::fprintf(stderr, "%s\n", ShownText(line).c_str());
  });
}

// Whether a locale in cacheFolder is there or would be built at a start, or why not.
Result<void> BuildPossible(const std::string& cacheFolder) {
  const std::string folder = BuiltLocaleFolder(cacheFolder, ::gnu_get_libc_version());
  if (Result<void> usable = CacheFolderUsable(cacheFolder, folder); !usable) return usable;
  if (HoldsJapaneseLocale(folder)) return {};
  {
    const std::lock_guard<std::mutex> lock(buildMutex);
    if (failedBuilds.count(folder) != 0) return Failure(EIO, "an earlier build failed");
  }
  if (const Result<std::string> localedef = Localedef(); !localedef) return localedef.failure();
  return {};
}

}  // namespace

bool LocaleLoads(const std::string& name, int categoryMask) {
  const locale_t locale = ::newlocale(categoryMask, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  ::freelocale(locale);
  return true;
}

Result<std::string> CachedJapaneseLocale(const std::string& cacheFolder) {
  const std::lock_guard<std::mutex> lock(buildMutex);
  const std::string folder = BuiltLocaleFolder(cacheFolder, ::gnu_get_libc_version());
  if (Result<void> usable = CacheFolderUsable(cacheFolder, folder); !usable) return usable.failure();
  if (HoldsJapaneseLocale(folder)) return folder;
  if (failedBuilds.count(folder) != 0) return Failure(EIO, "an earlier build failed");
  Result<void> built = BuildInto(cacheFolder, folder);
  if (built) built = CacheFolderUsable(cacheFolder, folder);
  if (built && HoldsJapaneseLocale(folder)) return folder;
  failedBuilds.insert(folder);
  if (built) return Failure(EIO, "the build left no locale");
  return built.failure();
}

PlannedWineLocale PlanWineLocale() {
  const char* lcAll = std::getenv("LC_ALL");
  const char* lcCtype = std::getenv("LC_CTYPE");
  const char* lang = std::getenv("LANG");
  const std::string inForce(CharacterTypeLocale(lcAll, lcCtype, lang));
  const bool inForceLoads = IsJapaneseUtf8LocaleName(inForce) && LocaleLoads(inForce, LC_CTYPE_MASK);
  if (!NeedsJapaneseLocale(lcAll, lcCtype, lang, inForceLoads)) return {};
  JapaneseLocale japanese;
  std::string buildIn;
  std::string problem;
  if (LocaleLoads(kJapaneseUtf8Locale, LC_ALL_MASK)) {
    japanese.source = JapaneseLocaleSource::kSystem;
  } else if (const std::string cache = LocaleCacheFolder(std::getenv("XDG_CACHE_HOME"), HomeVariable());
             cache.empty()) {
    problem = "no cache folder to build one in (HOME is not set)";
  } else if (const Result<void> possible = BuildPossible(cache); !possible) {
    problem = possible.failure().text;
  } else {
    japanese = {JapaneseLocaleSource::kBuilt, BuiltLocaleFolder(cache, ::gnu_get_libc_version())};
    if (!HoldsJapaneseLocale(japanese.folder)) buildIn = cache;
  }
  if (japanese.source == JapaneseLocaleSource::kNone) SayNoJapaneseLocale(problem);
  return {WineLocaleFor(lcAll, lcCtype, lang, inForceLoads, japanese), buildIn};
}

StartCommand WithJapaneseLocaleBuilt(StartCommand command, const std::string& buildIn) {
  const Result<std::string> built = CachedJapaneseLocale(buildIn);
  if (built) {
    for (auto& [name, value] : command.environment)
      if (name == "LOCPATH") value = *built;
    return command;
  }
  SayNoJapaneseLocale(built.failure().text);
  std::erase_if(command.environment, [](const auto& variable) {
    return variable.first == "LC_ALL" || variable.first == "LOCPATH";
  });
  const LocaleVariables fallback =
      Utf8LocaleFor(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  command.environment.insert(command.environment.end(), fallback.begin(), fallback.end());
  return command;
}

}  // namespace ravelko
