#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/common/cp932_convert.h"
#include "platform/places/platform_error.h"
#include "settings/ravelko_settings.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

using namespace std::string_literals;
using ravelko::testing::FileSizeLimit;
using ravelko::testing::Slurp;
using ravelko::testing::TempDir;
namespace keys = ravelko::settings;

// The values as the window reads and writes them, through the settings record.
using Values = RavelkoSettings;

Values ReadAll(const SettingsStore& store) {
  return LoadRavelkoSettings(store);
}

void WriteAll(SettingsStore& store, const Values& v) {
  SaveRavelkoSettings(store, v);
}

// Spelled out here instead of taken from the settings code, so a changed default there fails these
// tests. The braces fill the record by position: swapping two neighbouring fields of the same
// type, such as the two 65535 positions, would compile unnoticed.
const Values kDefaults{65535, 65535, "", "notepad.exe", false, true, 11};

class SettingsFile : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_.path() / "ravelko.ini"; }
  // The store gets two names: the real path it works on, and a DOS name that the refused-write
  // tests expect in the error text. Building a store must not create the file, which the
  // missing-file test relies on.
  SettingsStore Store() const { return SettingsStore(file().string(), "Z:\\OPT\\RAVELKO\\ravelko.ini"); }
  SettingsStore StoreWith(std::string_view content) const {
    dir_.Write("ravelko.ini", content);
    return Store();
  }
  // gtest builds the fixture anew for each test, so no ini file carries over from one test to the
  // next.
  TempDir dir_;
};

TEST_F(SettingsFile, MissingFileGivesEveryDefaultAndCreatesNothing) {
  EXPECT_EQ(ReadAll(Store()), kDefaults);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SettingsFile, MissingSectionGivesEveryDefault) {
  // The keys carry the right names but sit under another section, so neither FormLeft=1 nor
  // Editor=vi may be picked up.
  EXPECT_EQ(ReadAll(StoreWith("[Other]\r\nFormLeft=1\r\nEditor=vi\r\n")), kDefaults);
}

TEST_F(SettingsFile, WrittenValuesReadBackInTheGivenOrder) {
  SettingsStore store = Store();
  const Values v{-10, 0, "c:\\comm\\log", "c:\\bin\\vi.exe", true, false, 14};
  WriteAll(store, v);
  EXPECT_EQ(ReadAll(store), v);
  // Pins the exact bytes: section header first, keys in record order, CRLF after each line
  // including the last, and booleans as 1 or 0.
  EXPECT_EQ(Slurp(file()),
            "[Ravelko]\r\nFormLeft=-10\r\nFormTop=0\r\nBolvane=c:\\comm\\log\r\nEditor=c:\\bin\\vi.exe\r\n"
            "IcedFile=1\r\nAutoExit=0\r\nFontSize=14\r\n");
}

// The Wine prefix is written only when there is one, so a file that never had one keeps the keys
// it had; one that has it reads it back.
TEST_F(SettingsFile, TheWinePrefixIsKeptWhenThereIsOne) {
  SettingsStore store = Store();
  Values v = kDefaults;
  WriteAll(store, v);
  EXPECT_EQ(Slurp(file()).find("WinePrefix"), std::string::npos);
  v.winePrefix = "/home/me/.local/share/wineprefixes/bolvane";
  WriteAll(store, v);
  EXPECT_EQ(ReadAll(store), v);
  EXPECT_NE(Slurp(file()).find("\r\nWinePrefix=/home/me/.local/share/wineprefixes/bolvane\r\n"),
            std::string::npos);
}

TEST_F(SettingsFile, EncodedValuesReadAsStated) {
  SettingsStore store = StoreWith(
      "[Ravelko]\r\nFormLeft=0x20\r\nFormTop=12px\r\nFontSize=-12\r\nIcedFile=2\r\nAutoExit=\r\nEditor=\r\n");
  Values v = ReadAll(store);
  EXPECT_EQ(v.formLeft, 32);
  // Text after the digits spoils the whole number: 12px gives the default 65535, not 12.
  EXPECT_EQ(v.formTop, 65535);
  EXPECT_EQ(v.fontSize, -12);
  EXPECT_TRUE(v.icedFile);
  EXPECT_TRUE(v.autoExit);  // present but empty is no number: the default
  EXPECT_EQ(v.editor, "");  // present but empty is the empty text
  EXPECT_EQ(v.bolvane, "");
}

TEST_F(SettingsFile, BooleansFollowTheIntegerReading) {
  SettingsStore store = StoreWith("[Ravelko]\r\nIcedFile=0\r\nAutoExit=0\r\n");
  EXPECT_FALSE(store.ReadBool(keys::kSection, "IcedFile", true));
  EXPECT_FALSE(store.ReadBool(keys::kSection, "AutoExit", true));
  store = StoreWith("[Ravelko]\r\nIcedFile=$FFFFFFFF\r\nAutoExit=yes\r\n");
  EXPECT_TRUE(store.ReadBool(keys::kSection, "IcedFile", false));
  EXPECT_FALSE(store.ReadBool(keys::kSection, "AutoExit", false));  // no number: the default
  EXPECT_TRUE(store.ReadBool(keys::kSection, "AutoExit", true));
}

// Each bad file still reads: values where the rules find them, defaults elsewhere.
struct BadFileCase {
  // Becomes part of the gtest test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string content;
  Values expected;
};

class BadSettingsFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadSettingsFile, ReadsWithoutFailing) {
  TempDir dir;
  auto path = dir.Write("ravelko.ini", GetParam().content);
  EXPECT_EQ(ReadAll(SettingsStore(path.string(), "X")), GetParam().expected);
}

// Takes the record by value, so kDefaults itself stays unchanged when a case overrides two of its
// fields.
Values With(Values v, std::string editor, std::int32_t fontSize) {
  v.editor = std::move(editor);
  v.fontSize = fontSize;
  return v;
}

// The s suffix keeps the zero bytes inside the literals; a plain char literal would end at the
// first one. "\x7f" stands apart from "ELF" because E is a hex digit and would join the escape. A
// zero byte ends a value, so "vi\0.exe" reads as vi. Of two sections whose names differ only in
// case, the first alone is searched: FontSize=9 in the second is ignored and 11 remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsFile,
    ::testing::Values(
        BadFileCase{"BinaryGarbage",
                    "\x7f"
                    "ELF\x02\x01\x01\0\0\0\xff\xfe[\x01]\x1a\x80\x81\n=\n["s,
                    kDefaults},
        BadFileCase{"BinaryGarbageAroundSection",
                    "\xff\xfe\0\x01\r\n[Ravelko]\r\nEditor=vi\r\n\x80\x9f\xfc\r\nFontSize=9\r\n\0\0"s,
                    With(kDefaults, "vi", 9)},
        BadFileCase{"ZeroByteInValue", "[Ravelko]\r\nEditor=vi\0.exe\r\nFontSize=9\0\r\n"s,
                    With(kDefaults, "vi", 9)},
        BadFileCase{"VeryLongLine", "[Ravelko]\r\nBolvane=" + std::string(10000, 'a') + "\r\nFontSize=9\r\n",
                    [] {
                      Values v = With(kDefaults, "notepad.exe", 9);
                      // The 10000 characters are cut to 255, and the rest of the long line must
                      // not disturb FontSize on the next one.
                      v.bolvane = std::string(255, 'a');
                      return v;
                    }()},
        BadFileCase{"LinesWithoutEquals", "[Ravelko]\r\nEditor vi\r\nFontSize\r\njunk\r\nAutoExit=0\r\n",
                    [] {
                      Values v = kDefaults;
                      // Lines without an equals sign set nothing, so "Editor vi" leaves
                      // notepad.exe, yet the AutoExit line after them is still found.
                      v.autoExit = false;
                      return v;
                    }()},
        BadFileCase{"KeyBeforeAnySection", "Editor=vi\r\nFontSize=9\r\n[Ravelko]\r\nFormTop=5\r\n",
                    [] {
                      Values v = kDefaults;
                      // Keys above the first header belong to no section, so Editor and FontSize
                      // keep their defaults.
                      v.formTop = 5;
                      return v;
                    }()},
        BadFileCase{"DuplicateKeysFirstWins",
                    "[Ravelko]\r\nEditor=vi\r\nEditor=emacs\r\nFontSize=9\r\nfontsize=10\r\n",
                    With(kDefaults, "vi", 9)},
        BadFileCase{"DuplicateSectionsFirstWins",
                    "[ravelko]\r\nEditor=vi\r\n[RAVELKO]\r\nEditor=emacs\r\nFontSize=9\r\n",
                    With(kDefaults, "vi", 11)}),
    [](const ::testing::TestParamInfo<BadFileCase>& p) { return std::string(p.param.name); });

// --- Refused writes ---------------------------------------------------------------------------

std::string WriteErrorText(const std::string& dosName) {
  return dosName + cp932::Literal(" に書き込めません");
}

// Runs one write and returns the error text it raised (empty if none).
template <typename Write>
std::string ErrorOf(Write write) {
  try {
    write();
  } catch (const ProfileWriteError& e) {
    return e.text();
  }
  return {};
}

TEST_F(SettingsFile, FolderInPlaceOfTheFileGivesDefaultsAndRefusesWrites) {
  dir_.MakeDir("ravelko.ini");
  SettingsStore store = Store();
  EXPECT_EQ(ReadAll(store), kDefaults);
  EXPECT_EQ(ErrorOf([&] { store.WriteInteger(keys::kSection, "FormLeft", 1); }),
            WriteErrorText("Z:\\OPT\\RAVELKO\\ravelko.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(file()));
}

TEST_F(SettingsFile, ReadOnlyFileRefusesWritesAndStaysWhole) {
  const std::string before = "[Ravelko]\r\nFormLeft=5\r\n";
  dir_.Write("ravelko.ini", before);
  std::filesystem::permissions(file(), std::filesystem::perms(0444));
  SettingsStore store = Store();
  EXPECT_EQ(ErrorOf([&] { store.WriteString(keys::kSection, "Editor", "vi"); }),
            WriteErrorText(store.dosName()));
  EXPECT_EQ(Slurp(file()), before);
}

TEST(SettingsStoreErrors, ReadOnlyFolderRefusesWritesAndKeepsTheFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  const std::string before = "[Ravelko]\r\nFormLeft=5\r\n";
  auto path = dir.Write("prog/ravelko.ini", before);
  std::filesystem::permissions(dir.path() / "prog", std::filesystem::perms(0555));
  SettingsStore store(path.string(), "C:\\PROG\\ravelko.ini");
  EXPECT_EQ(ErrorOf([&] { store.WriteBool(keys::kSection, "IcedFile", true); }),
            WriteErrorText("C:\\PROG\\ravelko.ini"));
  EXPECT_EQ(Slurp(path), before);
}

// The program's folder gone and a plain file in its place: refused for root as well.
TEST(SettingsStoreErrors, FolderReplacedByAFileRefusesWrites) {
  TempDir dir;
  auto blocker = dir.Write("prog", "not a folder");
  SettingsStore store((blocker / "ravelko.ini").string(), "C:\\PROG\\ravelko.ini");
  EXPECT_EQ(ReadAll(store), kDefaults);
  EXPECT_EQ(ErrorOf([&] { store.WriteInteger(keys::kSection, "FontSize", 11); }),
            WriteErrorText("C:\\PROG\\ravelko.ini"));
  EXPECT_EQ(Slurp(blocker), "not a folder");
}

// The record is written with one replacement of the file: a refused write (here a full disk)
// leaves the old file whole, with none of the new values, and nothing beside it.
TEST_F(SettingsFile, RefusedRecordWriteKeepsTheOldFileWhole) {
  SettingsStore store = Store();
  WriteAll(store, kDefaults);
  const std::string before = Slurp(file());
  Values v = kDefaults;
  v.formLeft = 1;
  v.bolvane = "c:\\" + std::string(200, 'l');
  std::string error;
  {
    // The new value of 203 characters alone exceeds the limit of 100. The inner block ends the
    // limit before the checks below run.
    const FileSizeLimit limit(100);
    error = ErrorOf([&] { WriteAll(store, v); });
  }

  EXPECT_EQ(error, WriteErrorText(store.dosName()));
  EXPECT_EQ(Slurp(file()), before);
  // Counts the folder's entries: the ini file is the one allowed, so a leftover temporary file
  // would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1) << "no litter";
}

// The reason goes with the error, for the line of a run without a window.
TEST_F(SettingsFile, RefusedWriteCarriesItsReason) {
  dir_.MakeDir("ravelko.ini");
  SettingsStore store = Store();
  // Starts at 0, so a write that raises nothing fails the comparison with EISDIR.
  int reason = 0;
  try {
    WriteAll(store, kDefaults);
  } catch (const ProfileWriteError& error) {
    reason = error.reason();
  }
  EXPECT_EQ(reason, EISDIR);
}

// --- Hand edits ---------------------------------------------------------------------------------

TEST_F(SettingsFile, HandEditsBetweenKeysSurviveTheNextWrite) {
  SettingsStore store = Store();
  WriteAll(store, kDefaults);

  // The user edits the file: comments, blank lines, another section, other spellings.
  std::string edited = Slurp(file());
  // ASSERT_NE returns only from the lambda, not from the test, and needs the lambda to return
  // void.
  auto insertBefore = [&](std::string_view anchor, std::string_view text) {
    auto at = edited.find(anchor);
    ASSERT_NE(at, std::string::npos) << anchor;
    edited.insert(at, text);
  };
  insertBefore("FormLeft=", "; window position\r\n\r\n");
  insertBefore("Editor=", "; my editor, keep this\r\nMyOwnKey=keep\r\n");
  insertBefore("FontSize=", "\t\r\n");
  // Swaps the nine characters of "AutoExit=" for an indented, lower-case key with blanks around
  // the equals sign. The store must still find it, and keep that spelling when it writes.
  edited.replace(edited.find("AutoExit="), 9, "  autoexit = ");
  // Added last, because insertBefore takes the first match and would otherwise hit Editor= in
  // [Other]. The new top lines end in a bare LF, so the file now mixes line ends, which the write
  // must preserve.
  edited = "; top comment\n[Other]\nEditor=other\n\n" + edited + "\r\n[Tail]\r\nX=1\r\n";
  dir_.Write("ravelko.ini", edited);

  const Values v{100, 200, "c:\\log", "vi.exe", true, false, 12};
  WriteAll(store, v);
  EXPECT_EQ(ReadAll(store), v);

  std::string expected = edited;
  // Searches from [Ravelko] on, so the other section's Editor is left alone. Only the length of
  // oldValue is used, never its text: "65535" removes five characters, and an empty one makes this
  // a pure insertion.
  auto replaceValue = [&](std::string_view keyPart, std::string_view oldValue, std::string_view newValue) {
    auto at = expected.find(keyPart, expected.find("[Ravelko]"));
    ASSERT_NE(at, std::string::npos) << keyPart;
    expected.replace(at + keyPart.size(), oldValue.size(), newValue);
  };
  replaceValue("FormLeft=", "65535", "100");
  replaceValue("FormTop=", "65535", "200");
  replaceValue("Bolvane=", "", "c:\\log");
  replaceValue("Editor=", "notepad.exe", "vi.exe");
  replaceValue("IcedFile=", "0", "1");
  replaceValue("  autoexit = ", "1", "0");
  replaceValue("FontSize=", "11", "12");
  EXPECT_EQ(Slurp(file()), expected);
  EXPECT_EQ(store.ReadString("Other", "Editor", ""), "other");
}

}  // namespace
}  // namespace ravelko
