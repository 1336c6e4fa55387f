#include "text/ini_text.h"

#include "text/cp932_bytes.h"

namespace ravelko {
namespace {

constexpr std::string_view kNewLine = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// What the reader trims around names and values: blanks, tabs, 0x0B, 0x0C, a CR that does not end
// the line, and the end-of-file mark 0x1A that DOS editors leave.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\x1A';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of the file: [begin, textEnd) is its text, [textEnd, end) its terminator (may be empty
// on the last line).
struct Line {
  std::size_t begin = 0;
  std::size_t textEnd = 0;
  std::size_t end = 0;
};

Line LineAt(std::string_view content, std::size_t begin) {
  Line line{begin, begin, begin};
  while (line.textEnd < content.size() && content[line.textEnd] != '\r' && content[line.textEnd] != '\n')
    ++line.textEnd;
  line.end = line.textEnd;
  if (line.end < content.size() && content[line.end] == '\r') ++line.end;
  if (line.end < content.size() && content[line.end] == '\n') ++line.end;
  return line;
}

enum class LineKind { kOther, kBlank, kSection, kKey };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string_view name;    // section or key name, trimmed
  std::size_t valueAt = 0;  // key lines: offset of the byte after '=' within the line's text
};

ParsedLine ParseLine(std::string_view text) {
  ParsedLine parsed;
  std::string_view rest = Trim(text);
  if (rest.empty()) {
    parsed.kind = LineKind::kBlank;
  } else if (rest.front() == '[') {
    // A section only with its ']' ("[Ravelko" is no section, and does not end the one before).
    rest.remove_prefix(1);
    const std::size_t close = cp932::FindChar(rest, "]");
    if (close != std::string_view::npos) {
      parsed.kind = LineKind::kSection;
      parsed.name = Trim(rest.substr(0, close));
    }
  } else if (rest.front() != ';') {
    // '=' lies below the second-byte range of code page 932, so a plain search is exact.
    std::size_t eq = text.find('=');
    if (eq != std::string_view::npos) {
      parsed.kind = LineKind::kKey;
      parsed.name = Trim(text.substr(0, eq));
      parsed.valueAt = eq + 1;
    }
  }
  return parsed;
}

// The value as it stands in the file, trimmed and with one pair of matching quotes around it
// removed, as the old service read it.
std::string_view Unquoted(std::string_view raw) {
  std::string_view value = Trim(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

// The value as the service hands it out: a zero-terminated string, trimmed, unquoted, cut.
std::string FinishValue(std::string_view raw) {
  return std::string(Unquoted(raw.substr(0, raw.find('\0'))).substr(0, kProfileValueMax));
}

// For content that is empty or ends with a line terminator.
bool LastLineIsBlank(std::string_view content) {
  if (content.empty()) return true;
  content.remove_suffix(content.size() >= 2 && content.substr(content.size() - 2) == kNewLine ? 2 : 1);
  std::size_t start = content.find_last_of("\r\n");
  return Trim(content.substr(start == std::string_view::npos ? 0 : start + 1)).empty();
}

bool HasLineBreakOrZero(std::string_view name) {
  return name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

bool IsValidName(std::string_view name) {
  return !name.empty() && Trim(name).size() == name.size() && !HasLineBreakOrZero(name) &&
         !cp932::EndsInLoneLeadByte(name);
}

// Where a key stands: the first section of that name is the only one that counts, and within it
// the first line of that key.
struct KeyPlace {
  std::optional<Line> keyLine;        // the key's line, if the section has it
  ParsedLine parsedKey;               // that line parsed
  std::optional<Line> lastInSection;  // the section's last non-blank line, its header included
};

KeyPlace FindKey(std::string_view content, std::string_view section, std::string_view key) {
  KeyPlace place;
  bool inSection = false;
  // The byte order mark is no part of the first line.
  for (std::size_t pos = IsUtf8Profile(content) ? kUtf8Bom.size() : 0; pos < content.size();) {
    const Line line = LineAt(content, pos);
    pos = line.end;
    const ParsedLine parsed = ParseLine(content.substr(line.begin, line.textEnd - line.begin));
    if (parsed.kind == LineKind::kSection) {
      if (inSection) break;  // only the first of duplicate sections counts
      inSection = cp932::EqualIgnoringCase(parsed.name, section);
    } else if (inSection && parsed.kind == LineKind::kKey && cp932::EqualIgnoringCase(parsed.name, key)) {
      place.keyLine = line;
      place.parsedKey = parsed;
      return place;
    }
    if (inSection && parsed.kind != LineKind::kBlank) place.lastInSection = line;
  }
  return place;
}

}  // namespace

bool IsUtf8Profile(std::string_view content) {
  return content.substr(0, kUtf8Bom.size()) == kUtf8Bom;
}

std::optional<std::string> ReadProfileStringFrom(std::string_view content, std::string_view section,
                                                 std::string_view key) {
  const KeyPlace place = FindKey(content, section, key);
  if (!place.keyLine) return std::nullopt;
  const Line& line = *place.keyLine;
  return FinishValue(content.substr(line.begin + place.parsedKey.valueAt,
                                    line.textEnd - line.begin - place.parsedKey.valueAt));
}

bool IsValidProfileSectionName(std::string_view name) {
  return IsValidName(name) && cp932::FindChar(name, "]") == std::string_view::npos;
}

bool IsValidProfileKeyName(std::string_view name) {
  return IsValidName(name) && name.find('=') == std::string_view::npos && name.front() != '[' &&
         name.front() != ';';
}

std::string SetProfileString(std::string_view content, std::string_view section, std::string_view key,
                             std::string_view value) {
  if (!IsValidProfileSectionName(section) || !IsValidProfileKeyName(key)) return std::string(content);
  const std::string written = ProfileValueAsWritten(value);
  value = written;

  const KeyPlace place = FindKey(content, section, key);
  if (place.keyLine) {
    const Line& line = *place.keyLine;
    const std::size_t valueBegin = line.begin + place.parsedKey.valueAt;
    // The key's spelling and the terminator stay as the user left them, and so do the blanks
    // after '=' unless the new value brings blanks of its own (writing again changes nothing).
    const std::string_view oldValue = content.substr(valueBegin, line.textEnd - valueBegin);
    std::size_t keptBlanks = 0;
    if (value.empty() || !IsBlank(value.front()))
      while (keptBlanks < oldValue.size() && IsBlank(oldValue[keptBlanks])) ++keptBlanks;
    std::string result(content.substr(0, valueBegin + keptBlanks));
    result.append(value);
    result.append(content.substr(line.textEnd));
    return result;
  }
  const std::optional<Line>& lastInSection = place.lastInSection;

  std::string newKey = std::string(key) + "=" + std::string(value) + std::string(kNewLine);
  if (lastInSection) {
    std::string result(content.substr(0, lastInSection->end));
    if (lastInSection->end == lastInSection->textEnd) result.append(kNewLine);  // last line, unended
    result.append(newKey);
    result.append(content.substr(lastInSection->end));
    return result;
  }

  std::string result(content);
  if (!result.empty() && result.back() != '\r' && result.back() != '\n') result.append(kNewLine);
  if (!LastLineIsBlank(result)) result.append(kNewLine);  // a blank line before the new section
  result.append("[").append(section).append("]").append(kNewLine).append(newKey);
  return result;
}

std::string ProfileValueAsWritten(std::string_view value) {
  value = value.substr(0, value.find_first_of(std::string_view("\0\r\n", 3)));
  if (Unquoted(value).size() == value.size()) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

std::string SetProfileStrings(std::string_view content, std::string_view section,
                              const std::vector<ProfileEntry>& entries) {
  std::string result(content);
  for (const ProfileEntry& entry : entries)
    result = SetProfileString(result, section, entry.key, entry.value);
  return result;
}

}  // namespace ravelko
