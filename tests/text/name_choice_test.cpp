#include "text/name_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ravelko {
namespace {

// The name taken from a folder's matches, whatever order the folder lists them in.
std::string Taken(const std::vector<std::string>& listed, std::string_view wanted) {
  NameChoice<const std::string> choice(wanted);
  for (const std::string& name : listed) choice.Offer(name, name);
  return choice.chosen() ? *choice.chosen() : "";
}

TEST(NameChoice, ExactSpellingFirstElseTheSmallestInAnyOrder) {
  const struct {
    std::vector<std::string> listed;
    const char* wanted;
    const char* taken;
  } rows[] = {
      {{"Notepad.exe", "notepad.exe", "NOTEPAD.EXE"}, "notepad.exe", "notepad.exe"},
      {{"NOTEPAD.EXE", "notepad.exe", "Notepad.exe"}, "notepad.exe", "notepad.exe"},
      {{"notepad.exe", "Notepad.exe", "NOTEPAD.EXE"}, "NOTEPAD.exe", "NOTEPAD.EXE"},  // 'N' < 'n'
      {{"notepad.exe", "NOTEPAD.EXE", "Notepad.exe"}, "NOTEPAD.exe", "NOTEPAD.EXE"},
      {{"b", "B"}, "b", "b"},
      {{"B", "b"}, "b", "b"},
      {{"b"}, "B", "b"},
      {{}, "b", ""},  // nothing offered, nothing taken
  };
  for (const auto& row : rows) EXPECT_EQ(Taken(row.listed, row.wanted), row.taken) << row.wanted;
}

}  // namespace
}  // namespace ravelko
