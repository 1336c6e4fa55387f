// Qt's file dialog as the browse commands use it: title, place, filters by the DOS rules, only
// existing files, typed names; with a Wine prefix, its drives in the sidebar and typed DOS names.
// The dialog is driven from inside its own modal loop.
#include "window/file_chooser.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "platform/names/dos_names.h"
#include "tests/support/temp_dir.h"
#include "tests/window/qt_test_app.h"
#include "window/rules/browse_rules.h"

namespace ravelko::testing {
namespace {

QFileDialog* OpenDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

// The names the dialog lists in its folder.
std::set<std::string> Listed(QFileDialog* dialog) {
  std::set<std::string> names;
  auto* view = dialog->findChild<QListView*>("listView");
  if (view == nullptr || view->model() == nullptr) return names;
  const QModelIndex root = view->rootIndex();
  for (int row = 0; row < view->model()->rowCount(root); ++row)
    names.insert(view->model()->index(row, 0, root).data().toString().toStdString());
  return names;
}

class QtFileChooserTest : public ::testing::Test {
 protected:
  QtFileChooserTest() {
    TestApplication();
    for (const char* name : {"A.EXE", "b.exe", "c.txt", "Makefile", "setup.PIF", "todolst2.dat"})
      dir_.Write(name, "");
    dir_.MakeDir("sub");
  }

  FileChooserRequest EditorRequest() const {
    const BrowseSettings browse = EditorBrowse("");
    return {DialogTitle(browse.title), ParseFilter(browse.filter), "EXE", "C:\\X", dir_.str()};
  }

  // Runs the chooser; `drive` runs once the dialog is open and ends it.
  std::optional<std::string> Run(const FileChooserRequest& request, std::function<void(QFileDialog*)> drive,
                                 const DriveMap* driveMap = nullptr) {
    bool driven = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QFileDialog* dialog = OpenDialog();
      if (dialog == nullptr || driven) return;
      driven = true;
      drive(dialog);
      if (dialog->isVisible()) {  // never leave the modal loop running
        ADD_FAILURE() << "the dialog is still open";
        dialog->reject();
      }
    });
    poll.start(5);
    QtFileChooser chooser([] { return QSize(1024, 768); }, driveMap);
    auto chosen = chooser.ChooseFile(request);
    EXPECT_TRUE(driven);
    return chosen;
  }

  TempDir dir_;
};

TEST_F(QtFileChooserTest, ListsByTheSelectedPairAndReturnsTheChosenFile) {
  const auto chosen = Run(EditorRequest(), [&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ｴﾃﾞｨﾀ参照"));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("EXE"));
    EXPECT_EQ(dialog->pos(), QPoint((1024 - dialog->width()) / 2, (768 - dialog->height()) / 3));
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath().toStdString(), dir_.str());
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentIndex(), 0) << "opens on the first pair";
    EXPECT_EQ(types->itemText(0), QStringLiteral("実行ﾌｧｲﾙ(*.exe;*.pif)"));
    EXPECT_EQ(types->itemText(2), QStringLiteral("すべてのﾌｧｲﾙ(*.*)"));

    const std::set<std::string> programs = {"A.EXE", "b.exe", "setup.PIF", "sub"};
    EXPECT_TRUE(ProcessEventsUntil([&] { return Listed(dialog) == programs; })) << "letter case ignored";
    types->setCurrentIndex(2);
    emit types->activated(2);
    emit types->textActivated(types->itemText(2));
    const std::set<std::string> all = {"A.EXE",     "Makefile", "b.exe",       "c.txt",
                                       "setup.PIF", "sub",      "todolst2.dat"};
    EXPECT_TRUE(ProcessEventsUntil([&] { return Listed(dialog) == all; }))
        << "'*.*' lists a name without a dot too: " << [&] {
             std::string s;
             for (auto& n : Listed(dialog)) s += n + " ";
             return s;
           }();

    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");  // the user types the name
    ASSERT_NE(name, nullptr);
    name->setText("c.txt");
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(chosen, (dir_.path() / "c.txt").string());
}

QPushButton* OpenButton(QFileDialog* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
  return buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
}

// Types a name and presses Open: the button when it is enabled, else Enter's way (accept), which
// the dialog takes whatever the button shows. Qt's "File not found" box, should it come, is closed
// and noted. openEnabled: whether the button was enabled for the typed name.
bool TypeAndOpen(QFileDialog* dialog, const QString& typed, bool* openEnabled = nullptr) {
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  QPushButton* open = OpenButton(dialog);
  if (name == nullptr || open == nullptr) {
    ADD_FAILURE() << "no name box or no open button";
    return false;
  }
  name->setText(typed);
  QCoreApplication::processEvents();
  const bool enabled = open->isEnabled();
  if (openEnabled != nullptr) *openEnabled = enabled;
  bool refused = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
        refused = true;
        box->reject();
      }
  });
  closer.start(5);
  if (enabled)
    open->click();
  else
    static_cast<QDialog*>(dialog)->accept();  // protected in QFileDialog, public in QDialog
  return !refused;
}

TEST_F(QtFileChooserTest, TypedNamesIgnoreLetterCaseAndTakeTheDefaultExtensionOnlyWhenNeeded) {
  for (const char* name : {"ED.EXE", "gedit.exe", "notes", "notes.EXE", "both.exe", "BOTH.EXE"})
    dir_.Write(name, "");
  dir_.Write("sub/Inner.Exe", "");
  struct Case {
    const char* typed;
    const char* chosen;  // nullptr: refused, the dialog stays open
  };
  const Case cases[] = {
      {"ed.exe", "ED.EXE"},     {"Ed", "ED.EXE"},
      {"gedit", "gedit.exe"},   {"GEDIT.exe", "gedit.exe"},
      {"NOTES", "notes"},                                  // the name as typed exists: no extension added
      {"makefile", "Makefile"}, {"BOTH.EXE", "BOTH.EXE"},  // the exact spelling wins over another case
      {"both.exe", "both.exe"}, {"SUB/inner", "sub/Inner.Exe"},
      {"c", nullptr},  // c.txt is not c.EXE
      {"nothere.exe", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto chosen = Run(EditorRequest(), [&](QFileDialog* dialog) {
      bool openEnabled = false;
      const bool accepted = TypeAndOpen(dialog, QString::fromUtf8(c.typed), &openEnabled);
      EXPECT_EQ(accepted, c.chosen != nullptr);
      EXPECT_EQ(openEnabled, c.chosen != nullptr) << "the open button follows what the dialog takes";
      EXPECT_EQ(dialog->isVisible(), c.chosen == nullptr);
      if (dialog->isVisible()) dialog->reject();
    });
    if (c.chosen == nullptr)
      EXPECT_EQ(chosen, std::nullopt);
    else
      EXPECT_EQ(chosen, (dir_.path() / c.chosen).string());
  }
}

TEST_F(QtFileChooserTest, ATypedFolderNameOpensTheFolderInAnyCase) {
  Run(EditorRequest(), [&](QFileDialog* dialog) {
    EXPECT_TRUE(TypeAndOpen(dialog, "SUB"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath().toStdString(), (dir_.path() / "sub").string());
    dialog->reject();
  });
}

TEST(ResolveTypedNameTest, FollowsTheListsRules) {
  const std::vector<FolderEntry> entries = {{"ED.EXE", false},    {"gedit.exe", false}, {"notes", false},
                                            {"NOTES.EXE", false}, {"tools", true},      {"tools.exe", false},
                                            {"x.EXE", true},      {"日本.exe", false}};
  struct Case {
    const char* typed;
    const char* extension;
    std::optional<FolderEntry> expected;
  };
  const Case cases[] = {
      {"ed.exe", "EXE", FolderEntry{"ED.EXE", false}},
      {"ed", "EXE", FolderEntry{"ED.EXE", false}},
      {"ed", "", std::nullopt},
      {"ed", "COM", std::nullopt},
      {"notes", "EXE", FolderEntry{"notes", false}},
      {"Notes.exe", "EXE", FolderEntry{"NOTES.EXE", false}},
      {"TOOLS", "EXE", FolderEntry{"tools", true}},  // a folder by that name comes first
      {"x", "EXE", std::nullopt},                    // a folder is never the appended name
      {"日本.EXE", "EXE", FolderEntry{"日本.exe", false}},
      {"ed.", "EXE", std::nullopt},
      {"", "EXE", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(ResolveTypedName(entries, c.typed, c.extension), c.expected);
  }
  const std::vector<FolderEntry> twoCases = {{"b.exe", false}, {"B.EXE", false}, {"b.Exe", false}};
  EXPECT_EQ(ResolveTypedName(twoCases, "b.Exe", ""), (FolderEntry{"b.Exe", false}));
  EXPECT_EQ(ResolveTypedName(twoCases, "b.eXe", ""), (FolderEntry{"B.EXE", false})) << "the first by name";
}

// A prefix as Wine lays it out: c: a relative link to drive_c beside it, d: a folder elsewhere.
class WinePrefixChooserTest : public QtFileChooserTest {
 protected:
  WinePrefixChooserTest() {
    prefix_.dir().MakeDir("drive_c");
    std::filesystem::create_directory_symlink("../drive_c", prefix_.dosdevices() / "c:");
    driveD_ = prefix_.MapDrive('d');
  }

  std::filesystem::path DriveC() const { return prefix_.dir().path() / "drive_c"; }

  TempPrefix prefix_;
  std::filesystem::path driveD_;
  DriveMap map_{prefix_.dosdevices().string()};
};

// The sidebar's folders and labels, row by row.
std::vector<std::pair<std::string, std::string>> Sidebar(QFileDialog* dialog) {
  std::vector<std::pair<std::string, std::string>> rows;
  auto* sidebar = dialog->findChild<QListView*>("sidebar");
  if (sidebar == nullptr || sidebar->model() == nullptr) return rows;
  const QList<QUrl> urls = dialog->sidebarUrls();
  for (int row = 0; row < sidebar->model()->rowCount() && row < urls.size(); ++row)
    rows.emplace_back(urls[row].toLocalFile().toStdString(),
                      sidebar->model()->index(row, 0).data().toString().toStdString());
  return rows;
}

TEST_F(WinePrefixChooserTest, TheSidebarListsTheHomeFolderAndEachDrive) {
  // A drive on a folder with a long name: its label is wider than the sidebar Qt starts with.
  const std::filesystem::path driveE = prefix_.dir().MakeDir("drive e on a folder with a long name");
  std::filesystem::create_directory_symlink(driveE, prefix_.dosdevices() / "e:");
  Run(
      EditorRequest(),
      [&](QFileDialog* dialog) {
        const std::string home = QDir(QDir::homePath()).canonicalPath().toStdString();
        const std::vector<std::pair<std::string, std::string>> expected = {
            {home, std::filesystem::path(home).filename().string()},
            {DriveC().string(), "C: (drive_c)"},
            {driveD_.string(), "D: (d)"},
            {driveE.string(), "E: (drive e on a folder with a long name)"},
            {"/", "Z: (/)"},  // the map has no z:, so Z: is the host root
        };
        EXPECT_EQ(Sidebar(dialog), expected);
        // The file system model reports the folders as it reads them; the labels stay.
        ProcessEventsUntil([] { return false; }, 30);
        EXPECT_EQ(Sidebar(dialog), expected);
        // Wide enough that no drive's label is cut off.
        auto* sidebar = dialog->findChild<QListView*>("sidebar");
        auto* splitter = dialog->findChild<QSplitter*>("splitter");
        ASSERT_TRUE(sidebar && splitter);
        EXPECT_GE(sidebar->width(), sidebar->sizeHintForColumn(0));
        dialog->reject();
      },
      &map_);
}

TEST_F(WinePrefixChooserTest, ATypedDosNameIsFoundThroughTheDriveMapInAnyCase) {
  const TempDir& root = prefix_.dir();
  root.Write("drive_c/Bolvane/Log/TODOLST2.DAT", "");
  root.Write("drive_c/Tools/Ed.exe", "");
  root.Write("drive_c/windows/notepad.exe", "");
  root.Write("drive_c/表/メモ.txt", "");
  const std::filesystem::path notes = root.Write("drives/d/notes/a.TXT", "");
  struct Case {
    const char* typed;
    std::optional<std::filesystem::path> chosen;  // nullopt: refused, the dialog stays open
  };
  const Case cases[] = {
      {"C:\\BOLVANE\\LOG\\todolst2.dat", DriveC() / "Bolvane/Log/TODOLST2.DAT"},
      {"c:\\tools\\ed.exe", DriveC() / "Tools/Ed.exe"},
      {"c:\\tools\\ED", DriveC() / "Tools/Ed.exe"},  // the default extension
      {"c:\\windows\\notepad", DriveC() / "windows/notepad.exe"},
      {"C:/Tools/Ed.exe", DriveC() / "Tools/Ed.exe"},
      {"d:\\NOTES\\A.txt", notes},
      {"c:\\表\\メモ.TXT", DriveC() / "表/メモ.txt"},
      {"LOG\\todolst2.dat", DriveC() / "Bolvane/Log/TODOLST2.DAT"},  // from the dialog's folder
      {"\\tools\\ed.exe", DriveC() / "Tools/Ed.exe"},                // from its drive's root
      {"c:\\tools\\none.exe", std::nullopt},
      {"c:\\nofolder\\ed.exe", std::nullopt},
      {"q:\\tools\\ed.exe", std::nullopt},  // a drive the map lacks
  };
  FileChooserRequest request = EditorRequest();
  request.initialHostFolder = (DriveC() / "Bolvane").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto chosen = Run(
        request,
        [&](QFileDialog* dialog) {
          bool openEnabled = false;
          const bool accepted = TypeAndOpen(dialog, QString::fromUtf8(c.typed), &openEnabled);
          EXPECT_EQ(accepted, c.chosen.has_value());
          EXPECT_EQ(openEnabled, c.chosen.has_value()) << "the open button follows what the dialog takes";
          if (dialog->isVisible()) dialog->reject();
        },
        &map_);
    EXPECT_EQ(chosen, c.chosen ? std::optional<std::string>(c.chosen->string()) : std::nullopt);
  }
}

TEST_F(WinePrefixChooserTest, ATypedDosFolderOpensTheFolder) {
  prefix_.dir().Write("drive_c/Bolvane/Log/TODOLST2.DAT", "");
  Run(
      EditorRequest(),
      [&](QFileDialog* dialog) {
        EXPECT_TRUE(TypeAndOpen(dialog, "c:\\bolvane\\log"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath().toStdString(),
                  (DriveC() / "Bolvane/Log").string());
        dialog->reject();
      },
      &map_);
}

TEST_F(QtFileChooserTest, CancelChoosesNothing) {
  EXPECT_EQ(Run(EditorRequest(), [](QFileDialog* dialog) { dialog->reject(); }), std::nullopt);
}

TEST_F(QtFileChooserTest, TheListFilterShowsOnlyListFiles) {
  const BrowseSettings browse = LogDirectoryBrowse("");
  const FileChooserRequest request{DialogTitle(browse.title), ParseFilter(browse.filter), "", "", dir_.str()};
  dir_.Write("sub/TODOLST2.DAT", "");
  Run(request, [&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ﾛｸﾞﾃﾞｨﾚｸﾄﾘ参照:[todolst2.dat]を選んで下さい"));
    const std::set<std::string> lists = {"sub", "todolst2.dat"};
    EXPECT_TRUE(ProcessEventsUntil([&] { return Listed(dialog) == lists; }));
    dialog->reject();
  });
}

// The dialog matches a host name by its DOS (cp932) form: a Japanese name is listed under "*.*",
// so is a name code page 932 cannot spell, by its short name (as under Wine); a name holding a
// backslash has no DOS form and is not.
TEST_F(QtFileChooserTest, ListsOnlyNamesThatHaveADosForm) {
  dir_.Write("表.txt", "");
  dir_.Write("\xF0\x9F\x98\x80.txt", "");
  dir_.Write("back\\slash.txt", "");
  Run(EditorRequest(), [&](QFileDialog* dialog) {
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(2);
    emit types->activated(2);
    emit types->textActivated(types->itemText(2));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Listed(dialog).count("表.txt") == 1; }));
    EXPECT_TRUE(ProcessEventsUntil([&] { return Listed(dialog).count("\xF0\x9F\x98\x80.txt") == 1; }));
    EXPECT_EQ(Listed(dialog).count("back\\slash.txt"), 0u);
    dialog->reject();
  });
}

TEST_F(QtFileChooserTest, WithoutAFolderItStartsInTheCurrentDirectory) {
  FileChooserRequest request = EditorRequest();
  request.initialHostFolder.clear();
  Run(request, [&](QFileDialog* dialog) {
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir::current().canonicalPath());
    dialog->reject();
  });
}

}  // namespace
}  // namespace ravelko::testing
