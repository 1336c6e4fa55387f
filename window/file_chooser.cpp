#include "window/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "platform/cp932.h"

namespace ravelko {
namespace {

QString FromCp932(const std::string& text) {
  return QString::fromStdString(cp932::ToUtf8(text));
}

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
    return DialogListsFile(patterns_, files->fileName(index).toStdString());
  }

 private:
  std::vector<std::string> patterns_;
};

}  // namespace

std::optional<std::string> QtFileChooser::ChooseFile(const FileChooserRequest& request) {
  QFileDialog dialog(parent_, FromCp932(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);  // the type list shows the descriptions
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(FromCp932(request.defaultExtension));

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

  dialog.adjustSize();
  const QSize screen = screenSize_ ? screenSize_() : QSize(640, 480);
  const DialogPoint place = DialogPosition(screen.width(), screen.height(), dialog.width(), dialog.height());
  dialog.move(place.left, place.top);

  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.front().toStdString();
}

}  // namespace ravelko
