// The two browse commands through a scripted file dialog over a temporary drive map.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>

#include "platform/common/cp932_convert.h"
#include "platform/names/dos_names.h"
#include "platform/places/profile.h"
#include "tests/window/form_fixture.h"

namespace ravelko::testing {
namespace {

// Runs the form's two browse commands against a scripted file chooser and a temporary tree in
// which drives C and D are host folders. The constructor writes a settings file and the files it
// refers to, and the form reads those settings as it is created, so a test that needs other values
// writes them before creating its form. Button1Click picks the log directory for Edit1 and
// Button2Click the editor for Edit2. Tests then check the box text or the request the chooser
// recorded; with no scripted answer the dialog counts as cancelled.
class FormBrowseTest : public FormTest {
 protected:
  FormBrowseTest() : c_(prefix_.MapDrive('c')), d_(prefix_.MapDrive('d')) {
    WriteSettings("Bolvane=c:\\log\r\nEditor=c:\\tools\\ed.exe\r\n");
    prefix_.dir().Write("drives/c/log/todolst2.dat", "");
    prefix_.dir().Write("drives/c/tools/ed.exe", "");
  }
  std::filesystem::path c_;
  std::filesystem::path d_;
};

TEST_F(FormBrowseTest, ChoosingAListFileSetsItsFolderAsTheLogDirectory) {
  const auto deep = prefix_.dir().Write("drives/d/COMM/LOG/todolst2.dat", "");
  const auto root = prefix_.dir().Write("drives/d/todolst2.dat", "");
  // The answers are used in order, one for each dialog: the first pick lies in a folder, the
  // second directly in the drive's root.
  chooser_.answers = {deep.string(), root.string()};
  TForm1* form = Create();
  form->Button1Click();
  EXPECT_EQ(form->Edit1Text(), "D:\\COMM\\LOG");
  // This goes through the button itself, so the connection from the button to the command is
  // covered as well as the direct call above.
  form->Button1->click();
  // A root keeps its backslash, because "D:" alone means the current directory of that drive in
  // DOS.
  EXPECT_EQ(form->Edit1Text(), "D:\\");
}

TEST_F(FormBrowseTest, TheLogDirectoryDialogOpensInTheLogDirectory) {
  TForm1* form = Create();
  form->Button1Click();
  ASSERT_EQ(chooser_.requests.size(), 1u);
  const FileChooserRequest& request = chooser_.requests[0];
  EXPECT_EQ(request.title, J("ﾛｸﾞﾃﾞｨﾚｸﾄﾘ参照:[todolst2.dat]を選んで下さい"));
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].description, J("Bolvaneのﾛｸﾞﾃﾞｨﾚｸﾄﾘ"));
  EXPECT_EQ(request.filters[0].patterns, std::vector<std::string>{"todolst2.dat"});
  EXPECT_EQ(request.defaultExtension, "");
  EXPECT_EQ(request.initialDirectoryDos, "C:\\LOG");
  // The DOS name is upper-cased, while the host folder must have the spelling on disk, since host
  // file names can be case-sensitive.
  EXPECT_EQ(std::filesystem::path(request.initialHostFolder), c_ / "log");
  EXPECT_EQ(form->Edit1Text(), "C:\\LOG") << "cancel changes nothing";
}

// A first run that found Bolvane's list shows its folder, the log dialog opens there, and the
// close keeps the folder and the prefix it was found in.
TEST_F(FormBrowseTest, AFirstRunShowsTheFoundFolderOpensTheDialogThereAndKeepsItsPrefix) {
  WriteSettings("Editor=c:\\tools\\ed.exe\r\nAutoExit=1\r\n");  // no log folder stored
  prefix_.dir().Write("drives/c/Program Files/Bolvane/LOG/todolst2.dat", "");
  FormContext context = Context();
  // The finding reaches the form through its context, so the form is built here by hand and not
  // with Create().
  context.firstRun = {"C:\\Program Files\\Bolvane\\LOG", "/home/me/.local/share/wineprefixes/b"};
  form_ = new TForm1(context);
  TForm1* form = form_.data();
  EXPECT_EQ(form->Edit1Text(), "C:\\PROGRAM FILES\\BOLVANE\\LOG");
  form->Button1Click();
  ASSERT_EQ(chooser_.requests.size(), 1u);
  EXPECT_EQ(std::filesystem::path(chooser_.requests[0].initialHostFolder), c_ / "Program Files/Bolvane/LOG");
  // The close is what writes the settings, so the stored values can be checked only after it.
  form->close();
  EXPECT_EQ(ReadProfileString(SettingsPath(), "Ravelko", "Bolvane"), "c:\\program files\\bolvane\\log");
  EXPECT_EQ(ReadProfileString(SettingsPath(), "Ravelko", "WinePrefix"),
            "/home/me/.local/share/wineprefixes/b");
}

// A stored log folder and prefix stay: what a first run would find does not replace them.
TEST_F(FormBrowseTest, StoredFolderAndPrefixWinOverAFinding) {
  WriteSettings("Bolvane=c:\\log\r\nWinePrefix=/p/kept\r\n");
  FormContext context = Context();
  // Both values differ from the stored ones, so a finding that replaced either of them would show.
  context.firstRun = {"C:\\ELSEWHERE", "/p/found"};
  form_ = new TForm1(context);
  EXPECT_EQ(form_->Edit1Text(), "C:\\LOG");
  form_->close();
  EXPECT_EQ(ReadProfileString(SettingsPath(), "Ravelko", "WinePrefix"), "/p/kept");
}

TEST_F(FormBrowseTest, ChoosingAProgramSetsTheEditorInUpperCase) {
  const auto notepad = prefix_.dir().Write("drives/c/windows/notepad.exe", "");
  chooser_.answers = {notepad.string()};
  TForm1* form = Create();
  form->Button2Click();
  EXPECT_EQ(form->Edit2Text(), "C:\\WINDOWS\\NOTEPAD.EXE");
  EXPECT_FALSE(std::filesystem::exists(c_ / "ravelko.ini"));
  // The three lines are the section header and the two keys from the constructor; a close would
  // add the position, the options and the font size.
  EXPECT_EQ(SettingsLines().size(), 3u) << "nothing is saved until the close";
}

TEST_F(FormBrowseTest, TheEditorDialogOpensInTheEditorsFolder) {
  TForm1* form = Create();
  form->Button2Click();
  ASSERT_EQ(chooser_.requests.size(), 1u);
  const FileChooserRequest& request = chooser_.requests[0];
  EXPECT_EQ(request.title, J("ｴﾃﾞｨﾀ参照"));
  ASSERT_EQ(request.filters.size(), 3u);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(request.filters[0].patterns, (std::vector<std::string>{"*.exe", "*.pif"}));
  EXPECT_EQ(request.filters[2].patterns, std::vector<std::string>{"*.*"});
  EXPECT_EQ(request.defaultExtension, "EXE");
  EXPECT_EQ(request.initialDirectoryDos, "C:\\TOOLS");
  EXPECT_EQ(std::filesystem::path(request.initialHostFolder), c_ / "tools");
  EXPECT_EQ(form->Edit2Text(), "C:\\TOOLS\\ED.EXE") << "cancel changes nothing";
}

TEST_F(FormBrowseTest, ABareProgramNameLeavesTheDialogInItsOwnFolder) {
  WriteSettings("Editor=notepad.exe\r\nBolvane=q:\\nowhere\r\n");
  TForm1* form = Create();
  // The editor dialog runs first, so requests[0] belongs to the bare program name and requests[1]
  // to the log folder on drive Q.
  form->Button2Click();
  form->Button1Click();
  ASSERT_EQ(chooser_.requests.size(), 2u);
  EXPECT_EQ(chooser_.requests[0].initialDirectoryDos, "");
  EXPECT_EQ(chooser_.requests[0].initialHostFolder, "");
  EXPECT_EQ(chooser_.requests[1].initialDirectoryDos, "Q:\\NOWHERE");
  // The DOS folder is still passed on as text, but without a mapping there is no host folder to
  // open.
  EXPECT_EQ(chooser_.requests[1].initialHostFolder, "") << "a drive the map lacks";
}

TEST_F(FormBrowseTest, ALongChosenPathIsNotCut) {
  const std::string folder = "drives/c/" + std::string(100, 'p');
  const auto program = prefix_.dir().Write(folder + "/ed.exe", "");
  chooser_.answers = {program.string()};
  TForm1* form = Create();
  form->Button2Click();
  // The expected text has 110 characters: 3 for the drive, 100 for the folder and 7 for "\ED.EXE".
  EXPECT_EQ(form->Edit2Text(), "C:\\" + std::string(100, 'P') + "\\ED.EXE");
}

// What a browse writes names what was chosen when it is read back: the upper-cased DOS name where
// it names that entry, else the host path (the DOS name would name the entry beside it).
TEST_F(FormBrowseTest, TheTextWrittenNamesTheChosenEntry) {
  const auto lower = prefix_.dir().Write("drives/c/bin/myed", "");
  // The two names differ only in case, so the test needs a file system that keeps them apart.
  const auto mixed = prefix_.dir().Write("drives/c/bin/MyEd", "");
  const auto logMixed = prefix_.dir().Write("drives/c/Logs/todolst2.dat", "");
  const auto logUpper = prefix_.dir().Write("drives/c/LOGS/todolst2.dat", "");
  const auto cafe = prefix_.dir().Write("drives/c/café/todolst2.dat", "");
  const auto blank = prefix_.dir().Write("drives/c/my tools/ed.exe", "");
  // This neighbour takes the DOS name C:\MY TOOLS\ED.EXE, which forces the chosen ed.exe to its
  // host path; the blank in that path then calls for quotes.
  prefix_.dir().Write("drives/c/my tools/Ed.exe", "");
  chooser_.answers = {lower.string(), mixed.string(), blank.string()};
  TForm1* form = Create();
  form->Button2Click();
  // The box texts are code page 932 bytes, so the UTF-8 host path is converted before the
  // comparison.
  EXPECT_EQ(form->Edit2Text(), cp932::FromUtf8(lower.string())) << "C:\\BIN\\MYED is MyEd";
  form->Button2Click();
  EXPECT_EQ(form->Edit2Text(), "C:\\BIN\\MYED");
  form->Button2Click();
  EXPECT_EQ(form->Edit2Text(), "\"" + cp932::FromUtf8(blank.string()) + "\"") << "quoted, one program word";

  chooser_.answers = {logMixed.string(), logUpper.string(), cafe.string()};
  form->Button1Click();
  EXPECT_EQ(form->Edit1Text(), cp932::FromUtf8(logMixed.parent_path().string()));
  form->Button1Click();
  // LOGS matches the upper-cased name exactly, so it keeps the DOS form although Logs lies beside
  // it.
  EXPECT_EQ(form->Edit1Text(), "C:\\LOGS");
  // A folder code page 932 cannot spell goes by its short name, which finds it again.
  form->Button1Click();
  EXPECT_EQ(form->Edit1Text(), "C:\\CAF_~EZK");
  // Resolving the text over the same drive map proves that it leads back to the chosen folder,
  // which the spelling alone would not show.
  DosNameResolver resolver(map_);
  EXPECT_EQ(resolver.Resolve(form->Edit1Text()).hostPath, cafe.parent_path().string());
}

// The dialog opens in the editor's folder for a quoted editor with options and for a host path, and
// in the list file's folder when the log directory box names that file.
TEST_F(FormBrowseTest, TheDialogsOpenInTheFolderOfWhatTheBoxesName) {
  prefix_.dir().Write("drives/c/Program Files/Ed/edit.exe", "");
  const auto hostEditor = prefix_.dir().Write("drives/c/host/ed", "");
  const struct {
    std::string editor;
    std::string log;
    std::filesystem::path editorFolder;
    std::filesystem::path logFolder;
  } rows[] = {
      {"\"C:\\PROGRAM FILES\\ED\\EDIT.EXE\" -N", "c:\\log\\todolst2.dat", c_ / "Program Files/Ed",
       c_ / "log"},
      {hostEditor.string() + " -x", "c:\\log", c_ / "host", c_ / "log"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.editor);
    WriteSettings("Editor=" + row.editor + "\r\nBolvane=" + row.log + "\r\n");
    // The chooser outlives each pass, so old requests must go or the indexes below would read
    // those of the previous row.
    chooser_.requests.clear();
    TForm1* form = Create();
    form->Button2Click();
    form->Button1Click();
    ASSERT_EQ(chooser_.requests.size(), 2u);
    // In the first row the quotes end the program word before -N, and the upper-cased folder is
    // matched to "Program Files/Ed" on disk.
    EXPECT_EQ(std::filesystem::path(chooser_.requests[0].initialHostFolder), row.editorFolder);
    EXPECT_EQ(std::filesystem::path(chooser_.requests[1].initialHostFolder), row.logFolder);
  }
}

}  // namespace
}  // namespace ravelko::testing
