#include "window/rules/browse_rules.h"

#include <algorithm>

#include "text/cp932_bytes.h"
#include "text/dos_component.h"
#include "text/dos_pattern.h"
#include "text/editor_words.h"
#include "text/host_path.h"
#include "text/short_text.h"
#include "window/rules/normalize_dir.h"

namespace ravelko {

std::vector<FilterPair> ParseFilter(std::string_view filter) {
  // '|' (0x7C) can be the second byte of a double-byte character; none of the filters holds one,
  // but walk by characters all the same so that such a character stays whole.
  const std::vector<std::string_view> fields = cp932::SplitAtChars(filter, "|");

  std::vector<FilterPair> pairs;
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    FilterPair pair{std::string(fields[i]), {}};
    for (const std::string_view pattern : cp932::SplitAtChars(fields[i + 1], ";"))
      if (!pattern.empty()) pair.patterns.emplace_back(pattern);
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

// The dialogs' own texts, written as their code page 932 bytes so that the rules need no
// conversion; the UTF-8 beside each is what it reads.
BrowseSettings LogDirectoryBrowse(std::string_view edit1Text) {
  return {
      "\xDB\xB8\xDE\xC3\xDE\xA8\xDA\xB8\xC4\xD8\x8E\x51\x8F\xC6"  // ﾛｸﾞﾃﾞｨﾚｸﾄﾘ参照
      ":[todolst2.dat]"
      "\x82\xF0\x91\x49\x82\xF1\x82\xC5\x89\xBA\x82\xB3\x82\xA2",  // を選んで下さい
      "Bolvane"
      "\x82\xCC\xDB\xB8\xDE\xC3\xDE\xA8\xDA\xB8\xC4\xD8"  // のﾛｸﾞﾃﾞｨﾚｸﾄﾘ
      "|todolst2.dat",
      "", cp932::DirectoryPart(JoinShort(edit1Text, "\\"))};
}

BrowseSettings EditorBrowse(std::string_view edit2Text) {
  return {"\xB4\xC3\xDE\xA8\xC0\x8E\x51\x8F\xC6",  // ｴﾃﾞｨﾀ参照
          "\x8E\xC0\x8D\x73\xCC\xA7\xB2\xD9"       // 実行ﾌｧｲﾙ
          "(*.exe;*.pif)|*.exe;*.pif|DOS"
          "\xCC\xA7\xB2\xD9"  // ﾌｧｲﾙ
          "(*.com;*.bat)|*.com;*.bat|"
          "\x82\xB7\x82\xD7\x82\xC4\x82\xCC\xCC\xA7\xB2\xD9"  // すべてのﾌｧｲﾙ
          "(*.*)|*.*",
          "EXE", EditorFolder(edit2Text)};
}

std::string DialogTitle(std::string_view title) {
  return std::string(title.substr(0, kDialogTextMax));
}

std::string DialogInitialDirectory(std::string_view directory) {
  std::string_view cut = directory.substr(0, kDialogTextMax);
  const bool driveRoot = cut.size() == 3 && cut[1] == ':' && cut[2] == '\\';
  if (!driveRoot && cp932::EndsWithBackslashChar(cut)) cut.remove_suffix(1);
  return std::string(cut);
}

std::string DialogDefaultExtension(std::string_view extension) {
  // Three characters, a double-byte character counting as one and never split.
  std::size_t end = 0;
  for (int characters = 0; characters < 3 && end < extension.size(); ++characters)
    end += cp932::CharWidth(extension, end);
  return std::string(extension.substr(0, end));
}

std::string LogDirectoryFromChosen(std::string_view chosenDos) {
  return CutShort(NormalizeDirectory(cp932::DirectoryPart(chosenDos)));
}

std::string EditorFolder(std::string_view edit2Text) {
  const std::string program = SplitEditorText(edit2Text).program;
  if (IsHostPath(program)) return program.substr(0, program.rfind('/') + 1);
  return cp932::DirectoryPart(program);
}

std::string EditorFromChosenHost(std::string_view chosenHost) {
  if (SplitCommandWords(chosenHost).size() <= 1) return CutShort(chosenHost);
  return CutShort("\"" + std::string(chosenHost) + "\"");
}

std::string EditorFromChosen(std::string_view chosenDos) {
  // A path with a blank in it (C:\PROGRAM FILES\...) is quoted, so that it stays one program word.
  const std::string upper = cp932::AnsiUpper(chosenDos);
  if (SplitCommandWords(upper).size() <= 1) return CutShort(upper);
  return CutShort("\"" + upper + "\"");
}

DialogPoint DialogPosition(int screenWidth, int screenHeight, int dialogWidth, int dialogHeight) {
  return {(screenWidth - dialogWidth) / 2, (screenHeight - dialogHeight) / 3};
}

}  // namespace ravelko

namespace ravelko {

bool DialogListsFile(const std::vector<std::string>& patterns, const std::optional<std::string>& dosName) {
  if (!dosName) return false;
  for (const auto& pattern : patterns)
    if (DosPatternMatch(pattern, *dosName)) return true;
  return false;
}

}  // namespace ravelko

namespace ravelko {
namespace {

bool IsDosSeparator(char byte) {
  return byte == '\\' || byte == '/';
}

// The folder's DOS name and a relative name below it, one backslash between them.
std::string JoinDos(std::string_view folderDos, std::string_view relative) {
  std::string joined(folderDos);
  if (!cp932::EndsWithBackslashChar(joined)) joined.push_back('\\');
  joined += relative;
  return joined;
}

std::string HostFolderName(const std::string& hostFolder) {
  std::string name = HostBaseName(hostFolder);
  return name.empty() ? hostFolder : name;
}

}  // namespace

bool IsTypedDosName(std::string_view typed) {
  return StartsWithDrive(typed) || cp932::FindChar(typed, "\\") != std::string_view::npos;
}

std::optional<std::string> FullTypedDosName(std::string_view typed, std::string_view folderDos) {
  const bool folderOnDrive = StartsWithDrive(folderDos);
  if (StartsWithDrive(typed)) {
    const std::string_view rest = typed.substr(2);
    if (!rest.empty() && IsDosSeparator(rest[0])) return std::string(typed);
    // "X:A": from the folder when the folder is on drive X.
    if (folderOnDrive && cp932::AsciiUpper(folderDos.substr(0, 1)) == cp932::AsciiUpper(typed.substr(0, 1)))
      return rest.empty() ? std::string(folderDos) : JoinDos(folderDos, rest);
    return std::string(typed.substr(0, 2)) + "\\" + std::string(rest);
  }
  if (typed.size() >= 2 && IsDosSeparator(typed[0]) && IsDosSeparator(typed[1])) return std::string(typed);
  if (!folderOnDrive) return std::nullopt;
  if (!typed.empty() && IsDosSeparator(typed[0]))
    return std::string(folderDos.substr(0, 2)) + std::string(typed);
  return JoinDos(folderDos, typed);
}

std::vector<SidebarPlace> SidebarPlaces(std::string_view homeFolder, std::vector<MappedDrive> drives) {
  std::vector<SidebarPlace> places;
  if (!homeFolder.empty()) places.push_back({std::string(homeFolder), ""});
  std::stable_sort(drives.begin(), drives.end(), [](const MappedDrive& a, const MappedDrive& b) {
    return cp932::AsciiUpper(std::string_view(&a.letter, 1)) <
           cp932::AsciiUpper(std::string_view(&b.letter, 1));
  });
  for (const MappedDrive& drive : drives) {
    const std::string letter = cp932::AsciiUpper(std::string_view(&drive.letter, 1));
    const std::string label = letter + ": (" + HostFolderName(drive.hostFolder) + ")";
    const auto same = std::find_if(places.begin(), places.end(), [&](const SidebarPlace& place) {
      return place.hostFolder == drive.hostFolder;
    });
    if (same == places.end())
      places.push_back({drive.hostFolder, label});
    else if (same->label.empty())
      same->label = label;
  }
  return places;
}

}  // namespace ravelko
