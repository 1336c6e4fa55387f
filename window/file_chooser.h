// The browse dialog seam (OpenDialog1): given what the dialog component hands to the system dialog,
// returns the chosen existing file's host path, or nothing when the user cancels.
#pragma once

#include <QSize>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/rules/browse_rules.h"

class QWidget;

namespace ravelko {

class DriveMap;

struct FileChooserRequest {
  std::string title;                // cp932, as the system dialog gets it
  std::vector<FilterPair> filters;  // cp932; the dialog always opens on the first pair
  std::string defaultExtension;     // cp932, at most three characters; empty for none
  std::string initialDirectoryDos;  // as the system dialog gets it (cut, trailing backslash off)
  std::string initialHostFolder;    // that folder on the host; empty: the dialog's own default
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual std::optional<std::string> ChooseFile(const FileChooserRequest& request) = 0;
};

// One entry of a host folder, as a name typed into the file dialog may find it.
struct FolderEntry {
  std::string name;  // host (UTF-8)
  bool isFolder = false;
  bool operator==(const FolderEntry&) const = default;
};

// What a name typed into the file dialog stands for among a folder's entries (files and folders),
// the way the list treats names: letter case ignored as Wine ignores it, an entry spelled exactly as typed
// preferred. A name without a dot is taken as typed when such an entry exists, else with the
// default extension appended (a file only). Nothing when neither exists.
std::optional<FolderEntry> ResolveTypedName(const std::vector<FolderEntry>& entries, std::string_view typed,
                                            std::string_view defaultExtension);

// Qt's own file dialog (never the desktop's native one): only existing files, DOS pattern rules
// ('*.*' matches every file, letter case ignored, also in a typed name), placed at (screen width - dialog
// width) div 2, (screen height - dialog height) div 3. With a drive map, its sidebar lists the home folder
// and each drive ("C: (drive_c)"), and a DOS name typed into its name box is found through the map.
class QtFileChooser : public FileChooser {
 public:
  // driveMap: may be nullptr (no drives, host names only); must outlive the chooser.
  QtFileChooser(std::function<QSize()> screenSize, const DriveMap* driveMap, QWidget* parent = nullptr)
      : screenSize_(std::move(screenSize)), driveMap_(driveMap), parent_(parent) {}
  std::optional<std::string> ChooseFile(const FileChooserRequest& request) override;

 private:
  std::function<QSize()> screenSize_;
  const DriveMap* driveMap_;
  QWidget* parent_;
};

}  // namespace ravelko
