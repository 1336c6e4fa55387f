// The browse commands' decisions, free of any dialog: what each command hands to the file-open
// dialog component, what the component hands on to the system dialog, and what becomes of the
// chosen file. All texts are cp932.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko {

// One pair of a dialog filter: the description shown in the type list and its patterns
// ("*.exe;*.pif" gives two).
struct FilterPair {
  std::string description;
  std::vector<std::string> patterns;
  bool operator==(const FilterPair&) const = default;
};

// Splits "desc|pat;pat|desc|pat" into pairs; a description without a pattern is dropped.
std::vector<FilterPair> ParseFilter(std::string_view filter);

// What a command sets on the dialog component.
struct BrowseSettings {
  std::string title;
  std::string filter;
  std::string defaultExtension;
  std::string initialDirectory;  // before the component's treatment
};

// Button1Click: the log directory; the initial directory is the directory part of Edit1 + '\'.
BrowseSettings LogDirectoryBrowse(std::string_view edit1Text);
// Button2Click: the editor; the initial directory is the folder of Edit2's program word (quotes
// and options aside): its directory part, or for a host path ("/usr/bin/gedit") the host folder.
BrowseSettings EditorBrowse(std::string_view edit2Text);

// The folder of the editor text's program word, as EditorBrowse opens the dialog in it.
std::string EditorFolder(std::string_view edit2Text);

// What the dialog component hands to the system dialog.
inline constexpr std::size_t kDialogTextMax = 79;
std::string DialogTitle(std::string_view title);                 // cut to 79 bytes
std::string DialogInitialDirectory(std::string_view directory);  // cut to 79, one '\' off
std::string DialogDefaultExtension(std::string_view extension);  // at most three characters

// The new Edit1 text after choosing a file: NormalizeDirectory of its directory part.
std::string LogDirectoryFromChosen(std::string_view chosenDos);
// The new Edit2 text after choosing a file: its ANSI upper case, in double quotes when it holds a
// blank, so that it stays one program word.
std::string EditorFromChosen(std::string_view chosenDos);
// The new Edit2 text for a chosen file named by its host path (cp932), where its DOS name would
// name another file: the path as it is, in double quotes when it holds a blank.
std::string EditorFromChosenHost(std::string_view chosenHost);

// The dialog's top-left corner: (screen - dialog) div 2 across, div 3 down.
struct DialogPoint {
  int left;
  int top;
  bool operator==(const DialogPoint&) const = default;
};
DialogPoint DialogPosition(int screenWidth, int screenHeight, int dialogWidth, int dialogHeight);

}  // namespace ravelko

namespace ravelko {

// Whether the file dialog lists a host file under a filter's patterns: the name as a DOS name
// (cp932, converted by the dialog) matches one of them by the DOS rules. A name that has no cp932
// form (nullopt) is never listed.
bool DialogListsFile(const std::vector<std::string>& patterns, const std::optional<std::string>& dosName);

// Whether a name typed into the file dialog's name box is a DOS name (cp932): it begins with a drive
// ("C:") or holds a backslash. The second byte of a double-byte character ('表') is no backslash.
bool IsTypedDosName(std::string_view typed);

// The full DOS name a typed DOS name stands for, seen from the dialog's folder (its DOS name, such as
// 'C:\BOLVANE' or 'C:\'): "X:\A" and "\\S\SH\A" as typed; "\A" on the folder's drive; "X:A" from the
// folder when it is on drive X, else from X's root; "A\B" from the folder. Nothing when the name
// needs the folder and the folder has no DOS name.
std::optional<std::string> FullTypedDosName(std::string_view typed, std::string_view folderDos);

// A drive of the Wine prefix as the dialog's sidebar lists it: its letter and its host folder (UTF-8).
struct MappedDrive {
  char letter;
  std::string hostFolder;
};

// One entry of the dialog's sidebar: a host folder (UTF-8) and its label; an empty label leaves the
// dialog's own name (the folder's name).
struct SidebarPlace {
  std::string hostFolder;
  std::string label;
  bool operator==(const SidebarPlace&) const = default;
};

// The sidebar: the home folder, then each drive in letter order, labelled "C: (drive_c)" (the
// letter, then the host folder's name). A folder is listed once: a later drive on the same folder
// is left out, and a drive on the home folder labels the home entry.
std::vector<SidebarPlace> SidebarPlaces(std::string_view homeFolder, std::vector<MappedDrive> drives);

}  // namespace ravelko
