/*
 * Pins the decisions a start makes from plain values: whether it has a display, how it treats a
 * Wayland platform, what its arguments ask for, which status it ends with and which line it
 * prints. Each rule is called directly with literals, so the tests need no display, settings file
 * or running program, and they share no state or order. Text crosses between two encodings here:
 * ArgumentText turns UTF-8 arguments into code page 932, while the lines for failed starts, list
 * errors and refused writes take code page 932 and give UTF-8.
 */
#include "app/launch_rules.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/cp932_convert.h"

namespace ravelko {
namespace {

TEST(NeedsOffscreenPlatformTest, OnlyWhenNothingNamesADisplayOrPlatform) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* qpa;
    bool offscreen;
  };
  // An unset variable arrives as null and a set but blank one as "", and both count as naming
  // nothing. One non-empty value among the three is enough to turn the answer to false.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, true},
      {"", "", "", true},  // set but empty names nothing
      {":0", nullptr, nullptr, false},
      {nullptr, "wayland-0", nullptr, false},
      {nullptr, nullptr, "xcb", false},
      {nullptr, nullptr, "offscreen", false},  // chosen already: left alone
      {"", nullptr, "vnc", false},
  };
  for (const Case& c : cases) {
    // Null shows as "-", so the first row traces as "-|-|-" and the second as "||". The check is
    // also needed because a std::string must not be built from a null pointer.
    SCOPED_TRACE(std::string(c.display ? c.display : "-") + "|" + (c.wayland ? c.wayland : "-") + "|" +
                 (c.qpa ? c.qpa : "-"));
    EXPECT_EQ(NeedsOffscreenPlatform(c.display, c.wayland, c.qpa), c.offscreen);
  }
}

// The argument is a platform name. "wayland-egl" must count as well as "wayland", so a comparison
// with the one exact word would not do.
TEST(FirstShowStandsForActivationTest, OnlyWhereTheCompositorDecidesActivation) {
  EXPECT_TRUE(FirstShowStandsForActivation("wayland"));
  EXPECT_TRUE(FirstShowStandsForActivation("wayland-egl"));
  EXPECT_FALSE(FirstShowStandsForActivation("xcb"));
  EXPECT_FALSE(FirstShowStandsForActivation("offscreen"));
  EXPECT_FALSE(FirstShowStandsForActivation(""));
}

TEST(EndsWithoutPlatformTeardownTest, OnlyWayland) {
  EXPECT_TRUE(EndsWithoutPlatformTeardown("wayland"));
  EXPECT_TRUE(EndsWithoutPlatformTeardown("wayland-egl"));
  EXPECT_FALSE(EndsWithoutPlatformTeardown("xcb"));
  EXPECT_FALSE(EndsWithoutPlatformTeardown("offscreen"));
}

TEST(IsHeadlessPlatformTest, PlatformsWithoutAScreen) {
  EXPECT_TRUE(IsHeadlessPlatform("offscreen"));
  EXPECT_TRUE(IsHeadlessPlatform("minimal"));
  EXPECT_FALSE(IsHeadlessPlatform("xcb"));
  EXPECT_FALSE(IsHeadlessPlatform("wayland"));
  EXPECT_FALSE(IsHeadlessPlatform(""));
}

TEST(RunsWithoutDisplayTest, NoDisplayNamedOrAPlatformWithoutAScreen) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* qpa;
    bool withoutDisplay;
  };
  // Unlike NeedsOffscreenPlatform, this rule asks whether a screen is absent, not whether a
  // platform must still be chosen: "offscreen" alone gives false there and true here. Options
  // after a colon are ignored, as in "minimal:enable_fonts", but the name before them must match
  // whole, so "offscreenx" does not count.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, true},
      {"", "", "", true},
      {":0", nullptr, nullptr, false},
      {nullptr, "wayland-0", nullptr, false},
      {nullptr, nullptr, "xcb", false},
      {nullptr, nullptr, "offscreen", true},
      {":0", nullptr, "offscreen", true},  // the platform named wins over the display
      {nullptr, nullptr, "minimal:enable_fonts", true},
      {nullptr, nullptr, "offscreenx", false},
      {nullptr, nullptr, "wayland;offscreen", false},  // a list: Qt decides, the window then checks
      {":0", nullptr, "xcb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.display ? c.display : "-") + "|" + (c.wayland ? c.wayland : "-") + "|" +
                 (c.qpa ? c.qpa : "-"));
    EXPECT_EQ(RunsWithoutDisplay(c.display, c.wayland, c.qpa), c.withoutDisplay);
  }
}

TEST(ArgumentTextTest, ArgumentsJoinedByBlanksInCodePage932) {
  struct Case {
    std::vector<const char*> argv;
    std::string text;
  };
  // The program's own name is dropped and one blank goes between the rest. An empty argument still
  // gets its blank, so "" and "/a" give " /a", and the text then no longer begins with the slash.
  const Case cases[] = {
      {{"ravelko"}, ""},
      {{"ravelko", "/a"}, "/a"},
      {{"ravelko", "/A", "more", "words"}, "/A more words"},
      {{"ravelko", "with blank", "x"}, "with blank x"},  // no quoting survives: blanks are blanks
      {{"ravelko", "", "/a"}, " /a"},
      {{"ravelko", "表"}, "\x95\x5C"},
      {{"ravelko", "ﾛｸﾞ"}, "\xDB\xB8\xDE"},
      {{"ravelko", "\xFF"}, "?"},  // not UTF-8: cannot convert
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // These vectors have no null pointer after the last argument, unlike the argv of main, so the
    // count alone must end the reading.
    EXPECT_EQ(ArgumentText(static_cast<int>(c.argv.size()), c.argv.data()), c.text);
  }
}

TEST(HeadlessExitStatusTest, AnErrorCountsBeforeAFailedStart) {
  struct Case {
    bool callUpFailed, closeAbandoned, startFailed;
    int status;
  };
  // The last row sets two flags at once: an abandoned close together with a failed start gives
  // kExitFailed, so the failed start shows in the status only when nothing worse happened.
  for (const Case& c : {Case{false, false, false, kExitDone}, Case{true, false, false, kExitFailed},
                        Case{false, true, false, kExitFailed}, Case{false, false, true, kExitStartFailed},
                        Case{false, true, true, kExitFailed}}) {
    EXPECT_EQ(HeadlessExitStatus(c.callUpFailed, c.closeAbandoned, c.startFailed), c.status)
        << c.callUpFailed << c.closeAbandoned << c.startFailed;
  }
  // The rows above compare constants by name and would still pass if two shared a number, so the
  // numbers are kept apart here.
  EXPECT_NE(kExitNoDisplay, kExitFailed);
  EXPECT_NE(kExitStartFailed, kExitNoDisplay);
}

TEST(SecondCopyEndingTest, OnlyARunWithoutAWindowForSlashASaysSo) {
  struct Case {
    bool withoutWindow, autoCallUp;
    int status;
    bool line;
  };
  // Both flags must be set for the special status and its line. With either one missing, the
  // second copy ends with kExitDone and an empty line.
  for (const Case& c : {Case{true, true, kExitAnotherCopy, true}, Case{false, true, kExitDone, false},
                        Case{false, false, kExitDone, false}, Case{true, false, kExitDone, false}}) {
    SCOPED_TRACE(testing::Message() << c.withoutWindow << c.autoCallUp);
    const SecondCopyEnd end = SecondCopyEnding(c.withoutWindow, c.autoCallUp);
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(!end.line.empty(), c.line);
    EXPECT_EQ(end.line.find('\n'), std::string::npos) << "one line";
  }
  // A caller that sees only the exit status can tell a second copy from every other ending, as
  // long as these numbers stay different.
  for (int other : {kExitDone, kExitFailed, kExitNoDisplay, kExitStartFailed})
    EXPECT_NE(kExitAnotherCopy, other);
}

TEST(FailedStartLineTest, NamesTheEditorTheFileAndWhy) {
  struct Case {
    std::string editor;
    // Holds the file's name in code page 932, the kind of failure, and an errno value that is 0 in
    // each row but the kSystem one.
    FailedStart failed;
    std::string line;
  };
  // The second byte of 表 (95 5C) equals a backslash, so the name must be converted as whole
  // characters, not byte by byte. A control byte becomes the picture at U+2400 plus its value:
  // ESC, 1B, shows as U+241B and a tab, 09, as U+2409. The editor's text is treated the same way
  // as the file's name.
  const Case cases[] = {
      {"NOTEPAD.EXE",
       {"C:\\MAIL\\\x95\x5C.TXT", StartFailure::kNotFound, 0},
       "ravelko: could not start \"NOTEPAD.EXE\" for C:\\MAIL\\表.TXT: program not found"},
      {"C:\\BIN\\ED",
       {"C:\\A.TXT", StartFailure::kNotAProgram, 0},
       "ravelko: could not start \"C:\\BIN\\ED\" for C:\\A.TXT: not a program"},
      {"NOTEPAD.EXE",
       {"C:\\A.TXT", StartFailure::kRefusedPrefix, 0},
       "ravelko: could not start \"NOTEPAD.EXE\" for C:\\A.TXT: the Wine prefix is not yours, so it is "
       "refused"},
      {"ED",
       {"C:\\A.TXT", StartFailure::kSystem, E2BIG},
       "ravelko: could not start \"ED\" for C:\\A.TXT: " + std::string(std::strerror(E2BIG))},
      // A name from the list that would retitle the terminal (ESC ] 0 ; ... BEL) reaches it as pictures.
      {"ED",
       {"C:\\\x1B]0;owned\a\\A.TXT", StartFailure::kNotFound, 0},
       "ravelko: could not start \"ED\" for C:\\␛]0;owned␇\\A.TXT: program not found"},
      {"ED\tX",
       {"C:\\A\r\n.TXT", StartFailure::kNotFound, 0},
       "ravelko: could not start \"ED␉X\" for C:\\A␍␊.TXT: program not found"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailedStartLine(c.editor, c.failed), c.line);
}

// Lets the tests write Japanese readably in UTF-8 and still hand over the code page 932 bytes that
// the line functions take.
std::string J(std::string_view utf8) {
  return cp932::Literal(utf8);
}

// A list error names the list it tried, the error's own text after it; every control byte of the
// name is shown as a picture.
TEST(ListErrorLineTest, NamesTheListThenTheError) {
  const std::string notFound = J("ファイルが見つかりません");
  // The closing 。 is not in the error text passed in; the function adds it.
  EXPECT_EQ(ListErrorLine("Z:\\OPT\\RAVELKO\\todolst2.dat", notFound),
            "Z:\\OPT\\RAVELKO\\todolst2.dat: ファイルが見つかりません。");
  // Two 5C bytes stand side by side here: the first is the tail of 表, the second the real folder
  // separator.
  EXPECT_EQ(ListErrorLine("C:\\\x95\x5C\\todolst2.dat", notFound),
            "C:\\表\\todolst2.dat: ファイルが見つかりません。");
  EXPECT_EQ(ListErrorLine("C:\\L\x1B[2J\\todolst2.dat", notFound),
            "C:\\L␛[2J\\todolst2.dat: ファイルが見つかりません。");
  // ErrorLine takes a finished message with the name already in it, so it adds no list name, but
  // it shows control characters as pictures and adds the 。 in the same way.
  EXPECT_EQ(ErrorLine("C:\\A\nB\\ravelko.ini" + J(" に書き込めません")),
            "C:\\A␊B\\ravelko.ini に書き込めません。");
}

// The window's text stays the old one; the line adds a reason only where the file is not at fault.
TEST(SettingsWriteErrorLineTest, NamesAReasonBeyondTheFile) {
  const std::string text = "Z:\\OPT\\ravelko.ini" + cp932::Literal(" に書き込めません");
  // The reason is an errno value. Running out of descriptors or memory is added in brackets after
  // the 。, while a refusal that concerns the file or its disk, or a reason of 0, leaves the line
  // bare.
  const struct {
    int reason;
    const char* line;
  } rows[] = {
      {EMFILE, "Z:\\OPT\\ravelko.ini に書き込めません。 (Too many open files)"},
      {ENFILE, "Z:\\OPT\\ravelko.ini に書き込めません。 (Too many open files in system)"},
      {ENOMEM, "Z:\\OPT\\ravelko.ini に書き込めません。 (Cannot allocate memory)"},
      {EACCES, "Z:\\OPT\\ravelko.ini に書き込めません。"},
      {EISDIR, "Z:\\OPT\\ravelko.ini に書き込めません。"},
      {ENOSPC, "Z:\\OPT\\ravelko.ini に書き込めません。"},
      {0, "Z:\\OPT\\ravelko.ini に書き込めません。"},
  };
  for (const auto& row : rows) EXPECT_EQ(SettingsWriteErrorLine(text, row.reason), row.line) << row.reason;
}

TEST(ProgramRequestForTest, OnlyAFirstArgumentOfHelpOrVersionAsksForText) {
  struct Case {
    std::vector<const char*> argv;
    ProgramRequest request;
  };
  // Only the word right after the program's name counts, and it must match exactly, including
  // case. Anything else is an ordinary start, not an error.
  const Case cases[] = {
      {{"ravelko"}, ProgramRequest::kStart},
      {{"ravelko", "--help"}, ProgramRequest::kHelp},
      {{"ravelko", "--version"}, ProgramRequest::kVersion},
      {{"ravelko", "--help", "/a"}, ProgramRequest::kHelp},
      {{"ravelko", "/a"}, ProgramRequest::kStart},
      {{"ravelko", "/A"}, ProgramRequest::kStart},
      {{"ravelko", "/a", "--help"}, ProgramRequest::kStart},  // "/a" first: a call-up, as always
      {{"ravelko", "--HELP"}, ProgramRequest::kStart},        // any other text keeps its old meaning
      {{"ravelko", "--hel"}, ProgramRequest::kStart},
      {{"ravelko", "-h"}, ProgramRequest::kStart},
      {{"ravelko", "--help=x"}, ProgramRequest::kStart},
      {{"ravelko", ""}, ProgramRequest::kStart},
      {{"ravelko", "/?"}, ProgramRequest::kStart},
  };
  for (const Case& c : cases) {
    // Brackets around each word keep an empty argument visible: "[ravelko][]" differs from
    // "[ravelko]".
    std::string trace;
    for (const char* a : c.argv) trace += std::string("[") + a + "]";
    SCOPED_TRACE(trace);
    EXPECT_EQ(ProgramRequestFor(static_cast<int>(c.argv.size()), c.argv.data()), c.request);
  }
}

TEST(ProgramHelpTextTest, UsageFirstAndEveryExitStatus) {
  // The statuses are looked for with two blanks on either side, so a digit elsewhere in the help
  // cannot match by chance. A new exit status needs its own entry in this list.
  const std::string help = ProgramHelpText();
  EXPECT_TRUE(help.starts_with("usage: ravelko [/a]\n"));
  for (const char* part :
       {"--help", "--version", "  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "XDG_CONFIG_HOME"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  EXPECT_EQ(ProgramVersionText("1.2.3"), "ravelko 1.2.3\n");
}

}  // namespace
}  // namespace ravelko
