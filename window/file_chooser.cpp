#include "window/file_chooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/common/cp932_convert.h"
#include "platform/names/dos_names.h"
#include "platform/names/folder_listing.h"
#include "text/cp932_bytes.h"
#include "text/host_path.h"
#include "text/name_choice.h"
#include "window/qt_text.h"

namespace ravelko {
namespace {

// Lists folders and the files whose names match the selected pair's patterns by the DOS rules;
// Qt's own name filter is "*" so that it lets everything through to here.
class DosPatternFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setPatterns(std::vector<std::string> patterns) {
    patterns_ = std::move(patterns);
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr) return true;
    const QModelIndex index = files->index(row, 0, parent);
    if (files->isDir(index)) return true;
    // A name code page 932 cannot spell is listed by its short name, the name it goes by.
    FolderListing::Entry entry;
    const bool named =
        FolderListing::MakeEntry(files->fileName(index).toStdString(), EntryKind::Unchecked, entry);
    return DialogListsFile(patterns_, named ? std::optional<std::string>(entry.dosName) : std::nullopt);
  }

 private:
  std::vector<std::string> patterns_;
};

// The entry spelled exactly as wanted, else the first (by name) that differs only in letter case
// (as Wine ignores it).
const FolderEntry* FindName(const std::vector<FolderEntry>& entries, std::string_view wanted,
                            bool filesOnly) {
  NameChoice<const FolderEntry> choice(wanted);
  for (const FolderEntry& entry : entries)
    if (!(filesOnly && entry.isFolder) && SameHostNameNoCase(entry.name, wanted))
      choice.Offer(entry, entry.name);
  return choice.chosen();
}

// The folder's files and folders (links followed); empty when it cannot be listed.
std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code statError;
    const std::filesystem::file_status status = it->status(statError);
    if (statError) continue;
    if (std::filesystem::is_directory(status) || std::filesystem::is_regular_file(status))
      entries.push_back({it->path().filename().string(), std::filesystem::is_directory(status)});
  }
  return entries;
}

// The folder a typed folder part ("sub/Tools", "/usr/bin") names below base, each step's letter
// case ignored as in the last step; nothing when a step names no folder.
std::optional<std::string> ResolveTypedFolder(std::string folder, const QString& typedFolder) {
  if (typedFolder.startsWith(u'/')) folder = "/";
  for (const QString& part : typedFolder.split(u'/', Qt::SkipEmptyParts)) {
    const std::string step = part.toStdString();
    if (step == "." || step == "..") {
      folder = JoinHost(folder, step);
      continue;
    }
    auto entry = ResolveTypedName(ListFolder(folder), step, "");
    if (!entry || !entry->isFolder) return std::nullopt;
    folder = JoinHost(folder, entry->name);
  }
  return folder;
}

// What a typed name was found to be: an existing file, or a folder to open.
struct TypedTarget {
  QString hostPath;
  bool isFolder = false;
};

std::optional<TypedTarget> TargetIn(const std::string& folder, const std::optional<FolderEntry>& entry) {
  if (!entry) return std::nullopt;
  return TypedTarget{QDir::cleanPath(QString::fromStdString(JoinHost(folder, entry->name))), entry->isFolder};
}

// Resolves a typed name by the dialog's own rules before Qt's exact-spelling check sees it.
class DosFileDialog : public QFileDialog {
 public:
  DosFileDialog(QWidget* parent, const QString& caption, std::string defaultExtension,
                const DriveMap* driveMap)
      : QFileDialog(parent, caption), defaultExtension_(std::move(defaultExtension)), driveMap_(driveMap) {}

  const std::optional<QString>& chosen() const { return chosen_; }

  // Qt enables the open button only for names it finds itself, spelled exactly; a name this dialog
  // takes on Enter enables it too. Call once the dialog has its widgets (after DontUseNativeDialog).
  void EnableOpenForTypedNames() {
    auto* edit = findChild<QLineEdit*>("fileNameEdit");
    auto* buttons = findChild<QDialogButtonBox*>("buttonBox");
    openButton_ = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (edit == nullptr || openButton_ == nullptr) return;
    // After Qt's own handler of the same signal, which was connected first.
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOpenButton(); });
    // Qt also disables it on other occasions (a folder entered, a selection changed).
    openButton_->installEventFilter(this);
  }

  void accept() override {
    auto* edit = findChild<QLineEdit*>("fileNameEdit");
    const std::optional<TypedTarget> target = FindTyped(edit ? edit->text() : QString());
    if (target && target->isFolder) {  // a folder's name opens the folder, as in the list
      setDirectory(target->hostPath);
      edit->clear();
      return;
    }
    if (target) {
      chosen_ = target->hostPath;
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == openButton_ && event->type() == QEvent::EnabledChange) UpdateOpenButton();
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  // What a typed name stands for by this dialog's rules: a DOS name through the drive map, else a
  // host name. Quoted lists and "~" are Qt's to read; so is everything that matches nothing here.
  std::optional<TypedTarget> FindTyped(const QString& text) const {
    if (text.isEmpty() || text.startsWith(u'"') || text.startsWith(u'~')) return std::nullopt;
    std::optional<TypedTarget> target = FindTypedDosName(text);
    if (!target) target = FindTypedHostName(text);
    return target;
  }

  void UpdateOpenButton() {
    if (openButton_ == nullptr || openButton_->isEnabled()) return;
    auto* edit = findChild<QLineEdit*>("fileNameEdit");
    if (edit != nullptr && FindTyped(edit->text())) openButton_->setEnabled(true);
  }

  // A DOS name ('C:\BOLVANE\LOG\todolst2.dat', 'tools\ed') through the drive map, each component's
  // letter case ignored, a relative one from the dialog's folder.
  std::optional<TypedTarget> FindTypedDosName(const QString& text) const {
    if (driveMap_ == nullptr) return std::nullopt;
    const std::optional<std::string> typed = cp932::FromUtf8Strict(text.toStdString());
    if (!typed || !IsTypedDosName(*typed)) return std::nullopt;
    const std::optional<std::string> folderDos =
        driveMap_->HostToDos(directory().absolutePath().toStdString());
    const std::optional<std::string> full = FullTypedDosName(*typed, folderDos.value_or(std::string()));
    if (!full) return std::nullopt;
    DosNameResolver resolver(*driveMap_);
    std::string last;
    const DosResolution parent = resolver.ResolveParent(*full, &last);
    if (parent.error != DosError::kNone) return std::nullopt;
    if (last.empty()) return TypedTarget{QString::fromStdString(parent.hostPath), true};  // ends in a folder
    return TargetIn(parent.hostPath,
                    ResolveTypedName(ListFolder(parent.hostPath), cp932::ToUtf8(last), defaultExtension_));
  }

  // A host name ("ed", "sub/Tools/ed.exe", "/usr/bin/gedit") from the dialog's folder.
  std::optional<TypedTarget> FindTypedHostName(const QString& text) const {
    const qsizetype slash = text.lastIndexOf(u'/');
    const std::string name = text.mid(slash + 1).toStdString();
    const std::optional<std::string> folder = ResolveTypedFolder(
        directory().absolutePath().toStdString(), slash < 0 ? QString() : text.left(slash + 1));
    if (!folder || name.empty()) return std::nullopt;
    return TargetIn(*folder, ResolveTypedName(ListFolder(*folder), name, defaultExtension_));
  }

  std::string defaultExtension_;  // host (UTF-8)
  const DriveMap* driveMap_;
  std::optional<QString> chosen_;
  QPointer<QPushButton> openButton_;
};

// The prefix's drives whose folders are there (a link that leads nowhere is no place to go to).
std::vector<MappedDrive> ExistingDrives(const DriveMap& map) {
  std::vector<MappedDrive> drives;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::optional<std::string> root = map.DriveRoot(letter);
    std::error_code error;
    if (root && std::filesystem::is_directory(*root, error)) drives.push_back({letter, *root});
  }
  return drives;
}

// Puts the places into the dialog's sidebar under their labels. The sidebar names an entry after its
// folder again whenever the file system model reports a change, so the labels are put back then.
void ShowPlaces(QFileDialog& dialog, const std::vector<SidebarPlace>& places) {
  QList<QUrl> urls;
  QHash<QString, QString> labels;  // by cleaned host folder
  for (const SidebarPlace& place : places) {
    const QString folder = QDir::cleanPath(QString::fromStdString(place.hostFolder));
    urls << QUrl::fromLocalFile(folder);
    if (!place.label.empty()) labels.insert(folder, QString::fromStdString(place.label));
  }
  dialog.setSidebarUrls(urls);
  auto* sidebar = dialog.findChild<QListView*>("sidebar");
  QAbstractItemModel* model = sidebar ? sidebar->model() : nullptr;
  if (model == nullptr) return;
  auto relabel = [&dialog, model, labels] {
    const QList<QUrl> shown = dialog.sidebarUrls();  // in the sidebar's row order
    for (int row = 0; row < model->rowCount() && row < shown.size(); ++row) {
      const auto label = labels.constFind(QDir::cleanPath(shown[row].toLocalFile()));
      const QModelIndex index = model->index(row, 0);
      if (label != labels.constEnd() && index.data().toString() != *label) model->setData(index, *label);
    }
  };
  relabel();
  // Wide enough for the longest label ("C: (drive_c)"), so that no drive's name is cut off.
  if (auto* splitter = dialog.findChild<QSplitter*>("splitter")) {
    const int wanted = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + 16;
    splitter->setSizes({wanted, std::max(1, dialog.width() - wanted)});
  }
  QObject::connect(model, &QAbstractItemModel::dataChanged, &dialog, relabel);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, &dialog, relabel);
}

}  // namespace

std::optional<FolderEntry> ResolveTypedName(const std::vector<FolderEntry>& entries, std::string_view typed,
                                            std::string_view defaultExtension) {
  if (typed.empty()) return std::nullopt;
  if (const FolderEntry* entry = FindName(entries, typed, /*filesOnly=*/false)) return *entry;
  if (typed.find('.') != std::string_view::npos || defaultExtension.empty()) return std::nullopt;
  const std::string withExtension = std::string(typed) + "." + std::string(defaultExtension);
  if (const FolderEntry* entry = FindName(entries, withExtension, /*filesOnly=*/true)) return *entry;
  return std::nullopt;
}

std::optional<std::string> QtFileChooser::ChooseFile(const FileChooserRequest& request) {
  const QString defaultExtension = FromCp932(request.defaultExtension);
  DosFileDialog dialog(parent_, FromCp932(request.title), defaultExtension.toStdString(), driveMap_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);  // the type list shows the descriptions
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(defaultExtension);
  dialog.EnableOpenForTypedNames();

  QStringList names;
  for (const auto& pair : request.filters) names << FromCp932(pair.description) + " (*)";
  dialog.setNameFilters(names);  // a new dialog each time: it opens on the first pair

  auto* filter = new DosPatternFilter(&dialog);
  if (!request.filters.empty()) filter->setPatterns(request.filters.front().patterns);
  dialog.setProxyModel(filter);
  // The signal carries the type list's text, which is the pair's description alone.
  QObject::connect(&dialog, &QFileDialog::filterSelected, filter, [&](const QString& selected) {
    for (std::size_t i = 0; i < request.filters.size(); ++i) {
      if (FromCp932(request.filters[i].description) == selected ||
          names[static_cast<qsizetype>(i)] == selected) {
        filter->setPatterns(request.filters[i].patterns);
        return;
      }
    }
  });

  // Without an initial folder the system dialog starts in the current directory (not in the folder
  // Qt remembers from an earlier use).
  dialog.setDirectory(request.initialHostFolder.empty() ? QDir::currentPath()
                                                        : QString::fromStdString(request.initialHostFolder));

  if (driveMap_ != nullptr)
    ShowPlaces(dialog, SidebarPlaces(QDir(QDir::homePath()).canonicalPath().toStdString(),
                                     ExistingDrives(*driveMap_)));

  dialog.adjustSize();
  const QSize screen = screenSize_ ? screenSize_() : QSize(640, 480);
  const DialogPoint place = DialogPosition(screen.width(), screen.height(), dialog.width(), dialog.height());
  dialog.move(place.left, place.top);

  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (dialog.chosen()) return dialog.chosen()->toStdString();
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.front().toStdString();
}

}  // namespace ravelko
