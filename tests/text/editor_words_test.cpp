/*
 * Runs three tables through the functions that take a command text apart: cutting it at blanks,
 * separating a program word that may be quoted, and listing the name forms of a program word. Each
 * table pairs a row struct with a parameterised fixture, one test body and an instantiation that
 * supplies the rows. A zero byte ends the text, so rows holding one need the s suffix: a plain
 * literal would already be cut there before the call.
 */
#include "text/editor_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravelko {
namespace {

using namespace std::string_literals;
using Words = std::vector<std::string>;

struct SplitCase {
  std::string text;
  Words words;
};

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, SplitsAtBytesOneToThirtyTwo) {
  EXPECT_EQ(SplitCommandWords(GetParam().text), GetParam().words);
}

// Separators in a row, or at either end, make no empty words. Bytes 0x7F and 0x21 lie just above
// the separator range and stay in the word, as does the double-byte character 0x81 0x40.
INSTANTIATE_TEST_SUITE_P(Cases, SplitTable,
                         ::testing::Values(SplitCase{"NOTEPAD.EXE", {"NOTEPAD.EXE"}}, SplitCase{"", {}},
                                           SplitCase{"   ", {}},
                                           SplitCase{"  EDIT\t/R\x01x\x1F y  ", {"EDIT", "/R", "x", "y"}},
                                           SplitCase{"E \x95\x5C\x81\x40", {"E", "\x95\x5C\x81\x40"}},
                                           SplitCase{"E \x7F\x21", {"E", "\x7F\x21"}},
                                           SplitCase{"EDIT\0 GONE"s, {"EDIT"}}));

struct EditorCase {
  const char* name;
  std::string text;
  EditorWords words;
  // Byte offset just past the program word in the whole text, counting leading blanks and both
  // quotes: two blanks and the five bytes of "a b" with its quotes give 7.
  std::size_t programWordEnd;
};

class EditorTextTable : public ::testing::TestWithParam<EditorCase> {};

TEST_P(EditorTextTable, FirstWordMayBeQuoted) {
  EXPECT_EQ(SplitEditorText(GetParam().text), GetParam().words);
  EXPECT_EQ(ProgramWordEnd(GetParam().text), GetParam().programWordEnd);
}

// A closing quote ends the program word even with no blank after it, so c becomes an argument.
// Without a closing quote the word runs to the end of the text. A quote that is not the first byte
// of the word is an ordinary byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorTextTable,
    ::testing::Values(EditorCase{"Plain", "gedit --new-window", {"gedit", {"--new-window"}}, 5},
                      EditorCase{"Quoted",
                                 "\"C:\\Program Files\\Ed\\edit.exe\" -n x",
                                 {"C:\\Program Files\\Ed\\edit.exe", {"-n", "x"}},
                                 30},
                      EditorCase{"QuotedAfterBlanks", "  \"a b\"c", {"a b", {"c"}}, 7},
                      EditorCase{"UnclosedQuote", "\"C:\\A B\\ED.EXE", {"C:\\A B\\ED.EXE", {}}, 14},
                      EditorCase{"QuoteInsideAWord", "ED\"IT a\"", {"ED\"IT", {"a\""}}, 5},
                      EditorCase{"Empty", "", {"", {}}, 0},
                      EditorCase{"EmptyQuotes", "\"\" x", {"", {"x"}}, 2},
                      EditorCase{"ZeroByteEnds", "ED\0 X"s, {"ED", {}}, 2}),
    [](const auto& row) { return std::string(row.param.name); });

struct FormsCase {
  std::string word;
  // Compared in order, with the word itself first.
  Words forms;
};

class FormsTable : public ::testing::TestWithParam<FormsCase> {};

TEST_P(FormsTable, ProgramEndingsAreAlsoTriedWithoutAndBareNamesWithExe) {
  EXPECT_EQ(ProgramNameForms(GetParam().word), GetParam().forms);
}

// Only a dot in the last path part, with a name before it, starts an ending: X.D is a folder, so
// ED still gains .EXE, while .EXE alone stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormsTable,
    ::testing::Values(FormsCase{"GEDIT.EXE", {"GEDIT.EXE", "GEDIT"}},
                      FormsCase{"gedit.exe", {"gedit.exe", "gedit"}}, FormsCase{"X.Com", {"X.Com", "X"}},
                      FormsCase{"RUN.BAT", {"RUN.BAT", "RUN"}}, FormsCase{"OLD.PIF", {"OLD.PIF", "OLD"}},
                      FormsCase{"gedit", {"gedit", "gedit.EXE"}}, FormsCase{"NOTE.TXT", {"NOTE.TXT"}},
                      FormsCase{".EXE", {".EXE"}},
                      FormsCase{"C:\\BIN\\ED.EXE", {"C:\\BIN\\ED.EXE", "C:\\BIN\\ED"}},
                      FormsCase{"C:\\TOOLS\\ED", {"C:\\TOOLS\\ED", "C:\\TOOLS\\ED.EXE"}},
                      FormsCase{"C:\\X.D\\ED", {"C:\\X.D\\ED", "C:\\X.D\\ED.EXE"}},
                      FormsCase{"C:\\.EXE", {"C:\\.EXE"}}, FormsCase{"C:.EXE", {"C:.EXE"}},
                      FormsCase{"C:\\", {"C:\\"}}, FormsCase{"C:", {"C:"}},
                      // A name ending in a double-byte character ('表', trail byte 0x5C) takes the ending.
                      FormsCase{"\x95\x5C", {"\x95\x5C", "\x95\x5C.EXE"}},
                      // A lone lead byte would swallow the dot; 0x81 0x2E is one character, so the
                      // word has no ending of its own.
                      FormsCase{"X\x81", {"X\x81"}}, FormsCase{"X\x81.EXE", {"X\x81.EXE", "X\x81.EXE.EXE"}}));

}  // namespace
}  // namespace ravelko
