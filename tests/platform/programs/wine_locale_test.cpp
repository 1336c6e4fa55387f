/*
 * Checks how the locale variables for a Windows program under Wine are chosen, and where a built
 * Japanese locale is kept. Locale names are first sorted by codeset and language. A parameterised
 * table then gives WineLocaleFor the user's three variables, whether the locale in force loads and
 * which Japanese locale is at hand, and compares the variables to set; an empty result leaves the
 * user's environment as it is. The last test covers the cache folder whose subfolder ends up in
 * LOCPATH.
 */
#include "platform/programs/wine_locale.h"

#include <gtest/gtest.h>

#include <string>

namespace ravelko {
namespace {

using Variables = LocaleVariables;

struct NameCase {
  const char* name;
  bool utf8;
  bool japaneseUtf8;
};

TEST(LocaleNames, Utf8AndJapaneseByCodesetAndLanguage) {
  for (const NameCase& c : {NameCase{"ja_JP.UTF-8", true, true}, NameCase{"ja_JP.utf8", true, true},
                            NameCase{"ja.UTF-8", true, true}, NameCase{"ja_JP.UTF-8@mod", true, true},
                            NameCase{"ja_JP.eucJP", false, false}, NameCase{"ja_JP.SJIS", false, false},
                            NameCase{"ja_JP", false, false}, NameCase{"en_US.UTF-8", true, false},
                            NameCase{"C.utf8", true, false}, NameCase{"C", false, false},
                            NameCase{"jam_JM.UTF-8", true, false},  // Jamaican, not Japanese
                            NameCase{"en_US@UTF-8", false, false},  // a modifier, not a codeset
                            NameCase{"", false, false}}) {
    EXPECT_EQ(IsUtf8LocaleName(c.name), c.utf8) << c.name;
    EXPECT_EQ(IsJapaneseUtf8LocaleName(c.name), c.japaneseUtf8) << c.name;
  }
}

struct WineLocaleCase {
  const char* name;
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  // Whether the locale named by the user's variables can be loaded. With ja_JP.UTF-8 in LANG, true
  // leaves the variables alone; false with kBuilt sets LC_ALL and LOCPATH although the name is
  // already the right one.
  bool inForceLoads;
  JapaneseLocale japanese;
  Variables set;
};

const JapaneseLocale kSystem{JapaneseLocaleSource::kSystem, {}};
// When variables are set from this one, the folder goes into LOCPATH unchanged. kSystem has no
// folder, and its rows expect no LOCPATH.
const JapaneseLocale kBuilt{JapaneseLocaleSource::kBuilt, "/home/u/.cache/ravelko/locale/glibc-2.36"};
const JapaneseLocale kNone{};

class WineLocaleTable : public ::testing::TestWithParam<WineLocaleCase> {};

TEST_P(WineLocaleTable, WindowsProgramsGetJapaneseWhereItCanBeHad) {
  const WineLocaleCase& c = GetParam();
  // The first non-empty value of LC_ALL, LC_CTYPE and LANG counts. In EucJpLcCtype, LC_CTYPE hides
  // the Japanese UTF-8 name in LANG, so LC_ALL is set. With kNone the variable to set depends on
  // the user's: LC_ALL=C has to be answered with LC_ALL=C.UTF-8, as LC_CTYPE would be overridden,
  // while with nothing set LC_CTYPE=C.UTF-8 is enough.
  EXPECT_EQ(WineLocaleFor(c.lcAll, c.lcCtype, c.lang, c.inForceLoads, c.japanese), c.set);
}

// The lambda at the end makes the row's name part of the test's name, so names must be unique and
// hold only letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Cases, WineLocaleTable,
    ::testing::Values(
        // The desktop's locale is Japanese UTF-8 already: the user's variables stay as they are.
        WineLocaleCase{"JapaneseLang", nullptr, nullptr, "ja_JP.UTF-8", true, kSystem, {}},
        WineLocaleCase{"JapaneseLcAll", "ja_JP.utf8", nullptr, "en_US.UTF-8", true, kBuilt, {}},
        WineLocaleCase{
            "JapaneseCtypeUnderEnglishLang", nullptr, "ja_JP.UTF-8", "en_US.UTF-8", true, kSystem, {}},
        // Named but not generated: to Wine that is the C locale, and the names arrive mangled.
        WineLocaleCase{"JapaneseLangNotGenerated",
                       nullptr,
                       nullptr,
                       "ja_JP.UTF-8",
                       false,
                       kBuilt,
                       {{"LC_ALL", "ja_JP.UTF-8"}, {"LOCPATH", "/home/u/.cache/ravelko/locale/glibc-2.36"}}},
        WineLocaleCase{"JapaneseLangNotGeneratedAndNone", nullptr, nullptr, "ja_JP.UTF-8", false, kNone, {}},
        // An English desktop: LC_ALL overrides every category the user set.
        WineLocaleCase{
            "EnglishSystem", nullptr, nullptr, "en_US.UTF-8", true, kSystem, {{"LC_ALL", "ja_JP.UTF-8"}}},
        WineLocaleCase{"EnglishBuilt",
                       nullptr,
                       nullptr,
                       "en_US.UTF-8",
                       false,
                       kBuilt,
                       {{"LC_ALL", "ja_JP.UTF-8"}, {"LOCPATH", "/home/u/.cache/ravelko/locale/glibc-2.36"}}},
        WineLocaleCase{"CLcAllBuilt",
                       "C",
                       nullptr,
                       "ja_JP.UTF-8",
                       true,
                       kBuilt,
                       {{"LC_ALL", "ja_JP.UTF-8"}, {"LOCPATH", "/home/u/.cache/ravelko/locale/glibc-2.36"}}},
        // Japanese in another codeset: Wine would read our UTF-8 names as EUC-JP.
        WineLocaleCase{"EucJpLcCtype",
                       nullptr,
                       "ja_JP.eucJP",
                       "ja_JP.UTF-8",
                       true,
                       kSystem,
                       {{"LC_ALL", "ja_JP.UTF-8"}}},
        WineLocaleCase{
            "NothingSetSystem", nullptr, nullptr, nullptr, true, kSystem, {{"LC_ALL", "ja_JP.UTF-8"}}},
        // No Japanese locale to be had: the rule that keeps names whole.
        WineLocaleCase{"NoneUtf8Desktop", nullptr, nullptr, "en_US.UTF-8", false, kNone, {}},
        WineLocaleCase{"NoneCLcAll", "C", nullptr, nullptr, true, kNone, {{"LC_ALL", "C.UTF-8"}}},
        WineLocaleCase{"NoneNothingSet", "", "", "", true, kNone, {{"LC_CTYPE", "C.UTF-8"}}}),
    [](const auto& row) { return std::string(row.param.name); });

struct CacheCase {
  const char* xdgCacheHome;
  const char* home;
  const char* folder;
};

TEST(LocaleCacheFolder, XdgCacheHomeWhenAbsoluteElseHomesCache) {
  for (const CacheCase& c : {CacheCase{"/x/cache", "/home/u", "/x/cache/ravelko/locale"},
                             CacheCase{nullptr, "/home/u", "/home/u/.cache/ravelko/locale"},
                             CacheCase{"", "/home/u/", "/home/u/.cache/ravelko/locale"},
                             CacheCase{"relative/cache", "/home/u", "/home/u/.cache/ravelko/locale"},
                             CacheCase{nullptr, "relative", ""}, CacheCase{nullptr, "", ""}}) {
    // A trailing slash on home is not doubled: /home/u/ gives /home/u/.cache/ravelko/locale. With
    // neither path absolute the result is empty, so a caller has to check for that before adding
    // to it.
    EXPECT_EQ(LocaleCacheFolder(c.xdgCacheHome, c.home), c.folder)
        << (c.xdgCacheHome ? c.xdgCacheHome : "(unset)") << " " << c.home;
  }
  // The version is part of the folder name, so locales built for different glibc versions do not
  // share a folder.
  EXPECT_EQ(BuiltLocaleFolder("/home/u/.cache/ravelko/locale", "2.36"),
            "/home/u/.cache/ravelko/locale/glibc-2.36");
}

}  // namespace
}  // namespace ravelko
