// The window's pure rules: directory normal form, stored position, font sizes, the first argument,
// the error box's texts, the layout arithmetic and the browse commands' decisions.
#include "window/rules/window_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/common/cp932_convert.h"
#include "text/cp932_bytes.h"
#include "window/rules/browse_rules.h"
#include "window/rules/layout_by_cell.h"
#include "window/rules/normalize_dir.h"

namespace ravelko {
namespace {

using namespace std::string_literals;

// Gives the cp932 bytes of a text written here in UTF-8, so expected values compare byte for byte
// with what the rules return.
std::string J(std::string_view utf8) {
  return cp932::Literal(utf8);
}

// Both are std::string rather than char pointers, so that a row can hold a zero byte in the
// middle.
struct TextCase {
  std::string input;
  std::string expected;
};

TEST(NormalizeDirectory, FollowsTheDirectoryNormalForm) {
  const TextCase cases[] = {
      {"c:\\comm\\log\\", "C:\\COMM\\LOG"},
      {"c:\\comm\\log", "C:\\COMM\\LOG"},
      {"c:\\", "C:\\"},
      {"\\\\srv\\share\\", "\\\\SRV\\SHARE"},
      {"\\", ""},
      {"", ""},
      {"c:\\log\\\x95\x5c", "C:\\LOG\\\x95\x5c"},    // '表' ends in a 0x5C trail byte and stays
      {"c:\\log\\\x83\x5c\\", "C:\\LOG\\\x83\x5c"},  // 'ソ' then a real backslash
      {"c:\\log\\\\", "C:\\LOG\\"},                  // only one backslash goes
      {"c:", "C:"},
      {"\x82\xa0\\", "\x82\xa0"},  // a double-byte letter is not upper-cased
      // A host path keeps its case; only a trailing '/' goes, unless it is the root.
      {"/home/Me/Log", "/home/Me/Log"},
      {"/home/Me/Log/", "/home/Me/Log"},
      {"/", "/"},
      {"/home/a\\", "/home/a\\"},  // a backslash is part of a host name
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeDirectory(c.input), c.expected) << c.input;
}

TEST(LogDirectoryStored, LowerCaseButAHostPath) {
  const TextCase cases[] = {
      {"C:\\COMM\\LOG", "c:\\comm\\log"},
      {"\\\\SRV\\SHARE", "\\\\srv\\share"},
      {"C:\\\x83\x5C", "c:\\\x83\x5C"},  // 'ソ' stays
      {"/home/Me/Log", "/home/Me/Log"},
      {"/HOME", "/HOME"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LogDirectoryStored(c.input), c.expected) << c.input;
}

// The stored number is first taken as 16 unsigned bits, and only a value greater than the screen
// is replaced by (screen - outer) / 2. For 65535 on 1024 with an outer size of 397 that is 627 / 2
// = 313; for a screen of 300 it is -97 / 2 = -48.
TEST(WindowEdgeFromStored, CentresOnlyBeyondTheScreen) {
  struct Case {
    std::int32_t stored;
    int screen;
    int outer;
    int expected;
  };
  const Case cases[] = {
      {65535, 1024, 397, 313},  // the default: centred
      {-10, 1024, 397, 313},    // 65526 in 16 unsigned bits
      {65636, 1024, 397, 100},  // 65535 + 101 wraps to 100
      {1024, 1024, 397, 1024},  // equal to the screen width is accepted
      {1025, 1024, 397, 313},  {0, 1024, 397, 0},
      {65535, 300, 397, -48},  // larger than the screen: negative, truncated toward zero
      {65535, 768, 127, 320},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowEdgeFromStored(c.stored, c.screen, c.outer), c.expected) << c.stored;
}

// A position saved and restored must not creep. At ratios of 1 and more, rounding to a screen
// pixel moves a place by at most half an independent pixel, so the way back finds the same number:
// 1 at 1.25 becomes 1, then 0.8, which rounds to 1. ASSERT ends the loops at the first miss
// instead of reporting hundreds.
TEST(ScreenPixels, IndependentPixelsSurviveTheWayThereAndBack) {
  for (double ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0})
    for (int independent = -40; independent <= 1200; ++independent)
      ASSERT_EQ(FromScreenPixels(ToScreenPixels(independent, ratio), ratio), independent) << ratio;
  EXPECT_EQ(ToScreenPixels(300, 2.0), 600);
  EXPECT_EQ(FromScreenPixels(301, 2.0), 151);  // the nearest place the window can take, rounded up
  EXPECT_EQ(ToScreenPixels(-10, 1.5), -15);
}

// The plugin's variant "wayland-egl" must be refused too, so comparing with "wayland" alone is not
// enough.
TEST(PlatformReportsWindowPosition, AllButWayland) {
  EXPECT_TRUE(PlatformReportsWindowPosition("xcb"));
  EXPECT_TRUE(PlatformReportsWindowPosition("offscreen"));
  EXPECT_FALSE(PlatformReportsWindowPosition("wayland"));
  EXPECT_FALSE(PlatformReportsWindowPosition("wayland-egl"));
}

// The product needs more than 16 bits before the division: 30000 * 96 / 72 is 40000, which is held
// at 32767 instead of wrapping. A zero divisor also gives 32767 rather than a crash.
TEST(MulDiv16, RoundsHalfAwayFromZeroAndSaturates) {
  EXPECT_EQ(MulDiv16(11, 96, 72), 15);    // 14.67
  EXPECT_EQ(MulDiv16(-14, 72, 96), -11);  // -10.5
  EXPECT_EQ(MulDiv16(14, 72, 96), 11);    // 10.5
  EXPECT_EQ(MulDiv16(-15, 72, 96), -11);  // -11.25
  EXPECT_EQ(MulDiv16(30000, 96, 72), 32767);
  EXPECT_EQ(MulDiv16(-30000, 96, 72), -32768);
  EXPECT_EQ(MulDiv16(5, 1, 0), 32767);
}

// Each row runs the whole chain: narrow to 16 bits, turn points into a height of opposite sign at
// 96 pixels per inch, then turn it back. For 14 points, 14 * 96 / 72 = 18.67 gives -19, and 19 *
// 72 / 96 = 14.25 gives 14 again. At the limit the way back loses size: 32767 pixels read as 24575
// points.
TEST(FontSize, PointsTurnIntoHeightsAndBack) {
  struct Case {
    std::int32_t stored;
    std::int16_t height;
    std::int16_t reported;
  };
  const Case cases[] = {
      {11, -15, 11},
      {9, -12, 9},
      {14, -19, 14},
      {10, -13, 10},
      {8, -11, 8},
      {-12, 16, -12},  // a negative size is a positive (cell) height
      {0, 0, 0},
      {65547, -15, 11},        // narrowed to 16 bits first: 65536 + 11
      {32767, -32767, 24575},  // MulDiv saturates at 32767 pixels
  };
  for (const auto& c : cases) {
    const std::int16_t points = NarrowFontSize(c.stored);
    const std::int16_t height = FontHeightFromPoints(points);
    EXPECT_EQ(height, c.height) << c.stored;
    EXPECT_EQ(FontPointsFromHeight(height), c.reported) << c.stored;
  }
  // This direction is no round trip: 14 * 72 / 96 = 10.5 rounds to 11, yet 11 points give a height
  // of -15, not -14.
  EXPECT_EQ(FontPointsFromHeight(-14), 11);  // the design font of 14 pixels reads as 11 points
}

// Bytes up to and including the blank (0x20) separate words, so tabs and control bytes are skipped
// like blanks. The comparison must be unsigned: 0x82 as a signed char is negative and would count
// as a separator. The "s" suffix keeps the bytes after a zero; a plain literal would end there and
// the row would test an empty text.
TEST(FirstArgument, IsTheFirstRunOfBytesAboveBlank) {
  const TextCase cases[] = {
      {"", ""},
      {"/a", "/a"},
      {"  /a  more", "/a"},
      {"\t\x01/A\n", "/A"},
      {"/ab", "/ab"},
      {"x /a", "x"},
      {"\x00/a"s, ""},  // a zero byte ends the text
      {"/a\x00zz"s, "/a"},
      {"\x82\xa0/a", "\x82\xa0/a"},  // bytes above 127 belong to a word
  };
  for (const auto& c : cases) EXPECT_EQ(FirstArgument(c.input), c.expected);
}

// The first word must be exactly two bytes long: "/a/" fails although it begins with "/a", and "x
// /a" fails because its first word is "x". A leading zero byte leaves no word at all.
TEST(IsAutoCallUpArgument, TakesSlashAInEitherCaseAsTheFirstWordOnly) {
  EXPECT_TRUE(IsAutoCallUpArgument("/a"));
  EXPECT_TRUE(IsAutoCallUpArgument("/A"));
  EXPECT_TRUE(IsAutoCallUpArgument(" /a other"));
  EXPECT_FALSE(IsAutoCallUpArgument(""));
  EXPECT_FALSE(IsAutoCallUpArgument("/b"));
  EXPECT_FALSE(IsAutoCallUpArgument("-a"));
  EXPECT_FALSE(IsAutoCallUpArgument("/a/"));
  EXPECT_FALSE(IsAutoCallUpArgument("x /a"));
  EXPECT_FALSE(IsAutoCallUpArgument("\x00/a"s));
}

// The full stop is added even to an empty text. The Japanese title is far below the limit, as its
// half-width letters take one byte each, so it passes whole; 70 bytes are cut to 63.
TEST(ErrorBox, TextEndsInTheFullStopAndCaptionIsCutAt63Bytes) {
  EXPECT_EQ(ErrorBoxText(J("ファイルが見つかりません")), J("ファイルが見つかりません。"));
  EXPECT_EQ(ErrorBoxText(""), J("。"));
  const std::string title = J("送信ﾃｷｽﾄﾗﾝﾁｬ forＢolvane");
  EXPECT_EQ(ErrorBoxCaption(title), title);
  EXPECT_EQ(ErrorBoxCaption(std::string(70, 'x')), std::string(63, 'x'));
}

// Sets the measured sizes the layout starts from: edit box heights, label sizes and check box
// widths. The labels' places (10, 9 and 10, 33) differ from the laid out ones, so a layout that
// left them alone would fail.
FormBounds WorkedExampleForm() {
  FormBounds form;
  form.edit1.height = 23;
  form.edit2.height = 23;
  form.label1 = {10, 9, 112, 15};
  form.label2 = {10, 33, 72, 15};
  form.checkBox1.width = 974;
  form.checkBox2.width = 974;
  return form;
}

// With W = 8 and H = 15, label 1 starts at 2W = 16 and edit box 1 follows it at 16 + 112 = 128.
// Its width of 200 and a gap of 4 lead to the button at 332, and 332 + 72 + 16 gives the client
// width of 420. Downwards the gaps are 15 / 2 = 7: the rows start at 7, at 7 + 23 + 7 = 37 and at
// 37 + 23 + 7 = 67. The second check box at 89 ends at 104, and 15 more make 119.
TEST(LayoutByCell, WorkedExample) {
  const FormBounds laid = LayoutByCell(WorkedExampleForm(), 8, 15);
  EXPECT_EQ(laid.button1, (Bounds16{332, 7, 72, 23}));
  EXPECT_EQ(laid.button2, (Bounds16{332, 37, 72, 23}));
  EXPECT_EQ(laid.edit1, (Bounds16{128, 7, 200, 23}));
  EXPECT_EQ(laid.edit2, (Bounds16{88, 37, 240, 23}));
  EXPECT_EQ(laid.label1, (Bounds16{16, 11, 112, 15}));
  EXPECT_EQ(laid.label2, (Bounds16{16, 41, 72, 15}));
  EXPECT_EQ(laid.checkBox1, (Bounds16{16, 67, 974, 15}));
  EXPECT_EQ(laid.checkBox2, (Bounds16{16, 89, 974, 15}));
  EXPECT_EQ(laid.button3, (Bounds16{208, 67, 196, 37}));
  EXPECT_EQ(laid.clientWidth, 420);
  EXPECT_EQ(laid.clientHeight, 119);
}

// Stale button bounds, an old edit box place and an old client width must not leak into the
// result, so a form can be laid out again after a font change.
TEST(LayoutByCell, ReadsOnlyTheMetricsNotTheOldPlaces) {
  FormBounds moved = WorkedExampleForm();
  moved.button1 = {1, 2, 3, 4};
  moved.button3 = {-5, 500, 9, 9};
  moved.edit2.left = 300;
  moved.clientWidth = 5;
  EXPECT_EQ(LayoutByCell(moved, 8, 15), LayoutByCell(WorkedExampleForm(), 8, 15));
}

// 16 + 32760 = 32776 does not fit, and 32776 - 65536 = -32760. Intermediate steps must be narrowed
// too, not just the final bounds. The half-cell needs a real division: shifting -3 right by one
// bit would give -2.
TEST(LayoutByCell, CountsInSigned16BitPixels) {
  FormBounds form = WorkedExampleForm();
  form.label1.width = 32760;
  const FormBounds laid = LayoutByCell(form, 8, 15);
  EXPECT_EQ(laid.edit1.left, -32760);  // 16 + 32760 wraps to negative
  EXPECT_LT(laid.edit1.left, 0);
  // Even half-cells truncate toward zero: H = 15 gives gaps of 7, H = -3 gives -1.
  const FormBounds odd = LayoutByCell(WorkedExampleForm(), 8, -3);
  EXPECT_EQ(odd.edit1.top, -1);
}

// The formula is H + min(H, 16) / 4 + 4 in whole numbers: a cell of 30 gives 30 + 4 + 4 = 38, and
// a cell of 3 gets nothing from the quarter.
TEST(EditBoxHeight, IsCellPlusAQuarterOfTheSmallerCellPlusFourBorders) {
  EXPECT_EQ(EditBoxHeight(15), 15 + 3 + 4);
  EXPECT_EQ(EditBoxHeight(16), 16 + 4 + 4);
  EXPECT_EQ(EditBoxHeight(30), 30 + 4 + 4);  // the system font's 16 pixels cap the quarter
  EXPECT_EQ(EditBoxHeight(3), 3 + 0 + 4);
}

// The edit text names a directory, not a file, so a backslash is added before the directory part
// is taken; otherwise "LOG" would be cut from "C:\COMM\LOG" as a file name. DialogInitialDirectory
// then drops one closing backslash but leaves that of a drive's root, so "C:\" comes back
// unchanged.
TEST(BrowseSettings, LogDirectoryCommand) {
  const BrowseSettings browse = LogDirectoryBrowse("C:\\COMM\\LOG");
  EXPECT_EQ(browse.title, J("ﾛｸﾞﾃﾞｨﾚｸﾄﾘ参照:[todolst2.dat]を選んで下さい"));
  EXPECT_EQ(browse.defaultExtension, "");
  EXPECT_EQ(ParseFilter(browse.filter),
            (std::vector<FilterPair>{{J("Bolvaneのﾛｸﾞﾃﾞｨﾚｸﾄﾘ"), {"todolst2.dat"}}}));
  const TextCase initial[] = {
      {"C:\\COMM\\LOG", "C:\\COMM\\LOG"},
      {"C:\\COMM\\LOG\\", "C:\\COMM\\LOG\\"},  // two backslashes, one goes
      {"C:\\", "C:\\"},
      {"", ""},  // '\' alone loses its backslash
      {"LOG", "LOG"},
      {"C:\\\x95\x5c", "C:\\\x95\x5c"},  // '表': the directory part ends at the added backslash
  };
  // Both steps run together here, as the added backslash is visible only between them.
  for (const auto& c : initial)
    EXPECT_EQ(DialogInitialDirectory(LogDirectoryBrowse(c.input).initialDirectory), c.expected) << c.input;
}

// Here the text ends in a file name, so the directory part stops after the last backslash or drive
// colon. "C:ED.EXE" gives "C:", and a bare "NOTEPAD.EXE" gives an empty start folder.
TEST(BrowseSettings, EditorCommand) {
  const BrowseSettings browse = EditorBrowse("C:\\TOOLS\\ED.EXE");
  EXPECT_EQ(browse.title, J("ｴﾃﾞｨﾀ参照"));
  EXPECT_EQ(browse.defaultExtension, "EXE");
  EXPECT_EQ(ParseFilter(browse.filter),
            (std::vector<FilterPair>{{J("実行ﾌｧｲﾙ(*.exe;*.pif)"), {"*.exe", "*.pif"}},
                                     {J("DOSﾌｧｲﾙ(*.com;*.bat)"), {"*.com", "*.bat"}},
                                     {J("すべてのﾌｧｲﾙ(*.*)"), {"*.*"}}}));
  EXPECT_EQ(DialogInitialDirectory(browse.initialDirectory), "C:\\TOOLS");
  EXPECT_EQ(DialogInitialDirectory(EditorBrowse("NOTEPAD.EXE").initialDirectory), "");
  EXPECT_EQ(DialogInitialDirectory(EditorBrowse("C:\\ED.EXE").initialDirectory), "C:\\");
  EXPECT_EQ(DialogInitialDirectory(EditorBrowse("C:ED.EXE").initialDirectory), "C:");
}

TEST(BrowseSettings, TheEditorFolderIsThatOfTheProgramWord) {
  const struct {
    const char* editor;
    const char* folder;
  } rows[] = {
      {"C:\\TOOLS\\ED.EXE", "C:\\TOOLS\\"},
      {"\"C:\\PROGRAM FILES\\ED\\EDIT.EXE\" -N", "C:\\PROGRAM FILES\\ED\\"},
      {"C:\\TOOLS\\ED.EXE /X C:\\OTHER\\", "C:\\TOOLS\\"},
      {"/usr/bin/gedit", "/usr/bin/"},
      {"/usr/bin/gedit --new-window", "/usr/bin/"},
      {"\"/opt/my ed/ed\" -n", "/opt/my ed/"},
      {"NOTEPAD.EXE", ""},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(EditorFolder(row.editor), row.folder) << row.editor;
}

// The cut to 79 bytes comes before the closing backslash is dropped. The 94-byte folder loses its
// backslash in the cut and keeps 79 bytes; the one of exactly 79 bytes loses it afterwards and
// keeps 78. The extension is limited to three characters, not bytes: two double-byte letters and
// "X" make five bytes.
TEST(DialogComponent, CutsWhatItHandsToTheSystemDialog) {
  const std::string longFolder = "C:\\" + std::string(90, 'D') + "\\";
  EXPECT_EQ(DialogInitialDirectory(longFolder), longFolder.substr(0, 79));
  EXPECT_EQ(DialogInitialDirectory("C:\\" + std::string(75, 'D') + "\\"),
            "C:\\" + std::string(75, 'D'));  // 79 bytes with the backslash, which goes
  EXPECT_EQ(DialogTitle(std::string(100, 't')), std::string(79, 't'));
  EXPECT_EQ(DialogDefaultExtension("EXE"), "EXE");
  EXPECT_EQ(DialogDefaultExtension("HTML"), "HTM");
  EXPECT_EQ(DialogDefaultExtension("\x82\xa0\x82\xa2XY"), "\x82\xa0\x82\xa2X");
}

TEST(ChosenFile, BecomesTheEditText) {
  EXPECT_EQ(LogDirectoryFromChosen("D:\\COMM\\LOG\\todolst2.dat"), "D:\\COMM\\LOG");
  EXPECT_EQ(LogDirectoryFromChosen("D:\\todolst2.dat"), "D:\\");
  EXPECT_EQ(LogDirectoryFromChosen("\\\\srv\\share\\log\\todolst2.dat"), "\\\\SRV\\SHARE\\LOG");
  EXPECT_EQ(EditorFromChosen("c:\\windows\\notepad.exe"), "C:\\WINDOWS\\NOTEPAD.EXE");
  // The chosen path is not cut to the dialog's 79 bytes (only to a short text's 255).
  const std::string deep = "c:\\" + std::string(120, 'd') + "\\ed.exe";
  EXPECT_EQ(EditorFromChosen(deep), cp932::AnsiUpper(deep));
  EXPECT_EQ(LogDirectoryFromChosen(deep), cp932::AnsiUpper(deep.substr(0, 123)));
  EXPECT_EQ(EditorFromChosen(std::string(300, 'a')).size(), 255u);
  // A blank would split the program word: the chosen path goes in quotes.
  EXPECT_EQ(EditorFromChosen("C:\\Program Files\\Ed\\ed.exe"), "\"C:\\PROGRAM FILES\\ED\\ED.EXE\"");
  // A host path keeps its letter case; quoted as well when it holds a blank.
  EXPECT_EQ(EditorFromChosenHost("/home/me/bin/myed"), "/home/me/bin/myed");
  EXPECT_EQ(EditorFromChosenHost("/home/me/my ed"), "\"/home/me/my ed\"");
}

// Across it is (1024 - 600) / 2 = 212, down (768 - 400) / 3 = 122. A dialog larger than the screen
// gets negative places, truncated toward zero: -61 / 2 = -30 and -20 / 3 = -6.
TEST(DialogPosition, CentresAcrossAndPutsAThirdAbove) {
  EXPECT_EQ(DialogPosition(1024, 768, 600, 400), (DialogPoint{212, 122}));
  EXPECT_EQ(DialogPosition(640, 480, 701, 500), (DialogPoint{-30, -6}));
}

TEST(DialogListsFile, FollowsTheDosPatternRules) {
  const std::vector<std::string> programs = {"*.exe", "*.pif"};
  EXPECT_TRUE(DialogListsFile(programs, "NOTEPAD.EXE"));
  EXPECT_TRUE(DialogListsFile(programs, "setup.Pif"));
  EXPECT_FALSE(DialogListsFile(programs, "readme.txt"));
  EXPECT_TRUE(DialogListsFile({"*.*"}, "Makefile"));  // '*.*' matches a name without a dot
  EXPECT_TRUE(DialogListsFile({"todolst2.dat"}, "TODOLST2.DAT"));
  EXPECT_FALSE(DialogListsFile({"todolst2.dat"}, "todolst2.dat.bak"));
  EXPECT_TRUE(DialogListsFile({"*.*"}, "\x95\x5C.txt"));  // '表': its trail byte is no backslash
  EXPECT_TRUE(DialogListsFile({"*.txt"}, "\x95\x5C.txt"));
  EXPECT_FALSE(DialogListsFile({"*.*"}, std::nullopt));  // a host name with no cp932 form
}

// A letter with a colon at the start, or a backslash anywhere, is enough; a forward slash is not.
// In "表\a.txt" the bytes are 0x95 0x5C 0x5C: the first 0x5C belongs to the character and only the
// second counts.
TEST(TypedDosName, ADriveOrASingleByteBackslashMakesADosName) {
  struct Case {
    std::string typed;
    bool dos;
  };
  const Case cases[] = {
      {"C:\\BOLVANE\\LOG\\todolst2.dat", true},
      {"c:\\tools\\ed.exe", true},
      {"c:ed.exe", true},
      {"C:", true},
      {"C:/tools/ed.exe", true},
      {"\\\\SRV\\SHARE\\A.STX", true},
      {"\\TOOLS\\ED.EXE", true},
      {"tools\\ed.exe", true},
      {J("表\\a.txt"), true},
      {"ed.exe", false},
      {"sub/ed.exe", false},
      {"/usr/bin/gedit", false},
      {J("表.txt"), false},  // 0x95 0x5C: the 0x5C is part of the character
      {J("ソフト"), false},  // so is the one of 'ソ'
      {"1:\\x", true},       // a backslash all the same
      {"1:x", false},        // no drive: a host name with a colon
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTypedDosName(c.typed), c.dos) << cp932::ToUtf8(c.typed);
}

// A name with drive and root ignores the folder, so it works even when the folder is empty. A
// rooted name borrows only the folder's drive, and a relative one is joined to the folder with
// exactly one backslash, also behind "C:\". Drive letters compare without case: "c:" matches the
// folder on "C:". Typed letters keep their case.
TEST(TypedDosName, BecomesAFullNameSeenFromTheDialogsFolder) {
  struct Case {
    std::string typed;
    std::string folder;
    std::optional<std::string> full;
  };
  const Case cases[] = {
      {"c:\\tools\\ed.exe", "D:\\X", "c:\\tools\\ed.exe"},
      {"\\\\SRV\\SHARE\\A.STX", "C:\\", "\\\\SRV\\SHARE\\A.STX"},
      {"\\TOOLS\\ED.EXE", "D:\\X\\Y", "D:\\TOOLS\\ED.EXE"},
      {"LOG\\todolst2.dat", "C:\\BOLVANE", "C:\\BOLVANE\\LOG\\todolst2.dat"},
      {"LOG\\todolst2.dat", "C:\\", "C:\\LOG\\todolst2.dat"},
      {"c:ed.exe", "C:\\TOOLS", "C:\\TOOLS\\ed.exe"},  // from the folder on the same drive
      {"d:ed.exe", "C:\\TOOLS", "d:\\ed.exe"},         // from the root of another one
      {"c:", "C:\\TOOLS", "C:\\TOOLS"},
      {"d:", "C:\\TOOLS", "d:\\"},
      {J("表\\a.txt"), J("C:\\表"), J("C:\\表\\表\\a.txt")},  // the folder's 0x5C ending is no backslash
      {"C:\\A.TXT", "", "C:\\A.TXT"},
      {"LOG\\A.TXT", "", std::nullopt},  // a folder without a DOS name
      {"\\A.TXT", "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FullTypedDosName(c.typed, c.folder), c.full) << cp932::ToUtf8(c.typed) << " in " << c.folder;
}

// Drives are sorted by upper-cased letter before duplicates go, so 'D' wins /mnt/data although 'e'
// is given first. The label shows the last part of the folder, or "/" for the root. An empty home
// adds no entry.
TEST(SidebarPlaces, HomeThenEachDriveOnceInLetterOrder) {
  EXPECT_EQ(SidebarPlaces("/home/u", {{'d', "/mnt/data"}, {'c', "/home/u/.wine/drive_c"}, {'z', "/"}}),
            (std::vector<SidebarPlace>{{"/home/u", ""},
                                       {"/home/u/.wine/drive_c", "C: (drive_c)"},
                                       {"/mnt/data", "D: (data)"},
                                       {"/", "Z: (/)"}}));
  EXPECT_EQ(SidebarPlaces("/home/u", {{'e', "/mnt/data"}, {'D', "/mnt/data"}, {'h', "/home/u"}}),
            (std::vector<SidebarPlace>{{"/home/u", "H: (u)"}, {"/mnt/data", "D: (data)"}}))
      << "one entry per folder; a drive on the home folder labels it";
  EXPECT_EQ(SidebarPlaces("", {{'c', "/c"}}), (std::vector<SidebarPlace>{{"/c", "C: (c)"}}));
}

// The text is read as description and patterns in turn, split at the bars; "B" has no partner
// left, and an empty filter gives an empty list.
TEST(ParseFilter, DropsADescriptionWithoutPatterns) {
  EXPECT_EQ(ParseFilter("A|*.a|B"), (std::vector<FilterPair>{{"A", {"*.a"}}}));
  EXPECT_EQ(ParseFilter(""), std::vector<FilterPair>{});
}

}  // namespace
}  // namespace ravelko
