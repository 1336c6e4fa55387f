// The table of the settings keys against the record it fills and the pages that list the keys for
// the user: README.md's table and the man page's list name the same keys, in the same order, with
// the same defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "settings/ravelko_settings.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

using ravelko::testing::Slurp;
using KeyList = std::vector<std::pair<std::string, std::string>>;  // name, default as a page says it

// A default as the pages write it: integers in decimal, booleans 0 or 1, a text as it stands, an
// empty text "empty", or "none" for a key that is written only when it holds a value.
std::string PageDefault(const settings::Key& key) {
  struct Visitor {
    std::string operator()(const settings::IntegerKey& row) const { return std::to_string(row.fallback); }
    std::string operator()(const settings::BooleanKey& row) const { return row.fallback ? "1" : "0"; }
    std::string operator()(const settings::TextKey& row) const {
      if (!row.fallback.empty()) return std::string(row.fallback);
      return row.written == settings::Written::kWhenSet ? "none" : "empty";
    }
  };
  return std::visit(Visitor{}, key);
}

std::string NameOf(const settings::Key& key) {
  return std::string(std::visit([](const auto& row) { return row.name; }, key));
}

KeyList TableKeys() {
  KeyList keys;
  for (const settings::Key& key : settings::kKeys) keys.emplace_back(NameOf(key), PageDefault(key));
  return keys;
}

std::string Page(const char* relative) {
  return Slurp(std::filesystem::path(RAVELKO_SOURCE_DIR) / relative);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string WithoutBackticks(std::string text) {
  std::erase(text, '`');
  return text;
}

// README.md's table "| Key | Meaning | Default |": every name in backticks in a row's first cell
// takes the row's last cell as its default.
KeyList ReadmeKeys(const std::string& page) {
  KeyList keys;
  const std::vector<std::string> lines = Lines(page);
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind("| Key | Meaning | Default |", 0) != 0) ++at;
  for (at += 2; at < lines.size() && lines[at].rfind('|', 0) == 0; ++at) {
    const std::string& row = lines[at];
    const std::string names = row.substr(1, row.find('|', 1) - 1);
    const std::string last = row.substr(0, row.size() - 1);
    const std::string fallback = WithoutBackticks(Trimmed(last.substr(last.rfind('|') + 1)));
    for (auto open = names.find('`'); open != std::string::npos; open = names.find('`', open + 1)) {
      const auto close = names.find('`', open + 1);
      keys.emplace_back(names.substr(open + 1, close - open - 1), fallback);
      open = close;
    }
  }
  return keys;
}

// The man page's list under ravelko.ini: each ".TP" tags one key (".B Name"), whose text holds
// "(default VALUE" ended by ")", ";" or ":".
KeyList ManKeys(const std::string& page) {
  KeyList keys;
  const std::vector<std::string> lines = Lines(page);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != "The settings, section") ++at;
  while (at < lines.size() && lines[at] != ".RS") ++at;
  std::string name;
  std::string text;
  const auto close = [&] {
    if (name.empty()) return;
    std::string fallback;
    if (const auto found = text.find("(default "); found != std::string::npos) {
      const auto value = found + std::string_view("(default ").size();
      fallback = text.substr(value, text.find_first_of(");:", value) - value);
    }
    keys.emplace_back(name, fallback);
    name.clear();
    text.clear();
  };
  for (++at; at < lines.size() && lines[at] != ".RE"; ++at) {
    std::string line = lines[at];
    if (line == ".TP") {
      close();
      name = lines[++at].substr(std::string_view(".B ").size());
      continue;
    }
    if (line.rfind(".B ", 0) == 0) line.erase(0, 3);
    for (const char* font : {"\\fB", "\\fR", "\\fI"})
      for (auto found = line.find(font); found != std::string::npos; found = line.find(font))
        line.erase(found, 3);
    text += line + " ";
  }
  close();
  return keys;
}

TEST(SettingsKeys, EachKeyFillsAFieldOfItsOwnAndAFreshRecordHoldsTheDefaults) {
  std::set<std::string> names;
  const RavelkoSettings fresh;
  for (const settings::Key& key : settings::kKeys) {
    EXPECT_TRUE(names.insert(NameOf(key)).second) << NameOf(key);
    std::visit(
        [&](const auto& row) {
          EXPECT_EQ(fresh.*row.field, row.fallback) << row.name;
          // Two rows on one field would leave another field without a key.
          for (const settings::Key& other : settings::kKeys) {
            const auto* same = std::get_if<std::decay_t<decltype(row)>>(&other);
            if (same != nullptr && same->name != row.name) {
              EXPECT_NE(same->field, row.field) << row.name;
            }
          }
        },
        key);
  }
}

TEST(SettingsKeys, ReadmeListsTheKeysInTheirOrderWithTheirDefaults) {
  EXPECT_EQ(ReadmeKeys(Page("README.md")), TableKeys());
}

TEST(SettingsKeys, ManPageListsTheKeysInTheirOrderWithTheirDefaults) {
  EXPECT_EQ(ManKeys(Page("docs/man/ravelko.1")), TableKeys());
}

}  // namespace
}  // namespace ravelko
