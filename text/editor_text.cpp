/*
 * Cuts the text where ProgramWordEnd puts the end of the program word, converts only the part
 * before it and joins the rest back on unchanged.
 */
#include "text/editor_text.h"

#include "text/cp932_bytes.h"
#include "text/editor_words.h"
#include "text/host_path.h"

namespace ravelko {
namespace {

std::string WithProgramWord(std::string_view text, std::string (*convert)(std::string_view)) {
  const std::size_t end = ProgramWordEnd(text);
  // Tested on the split program, because the raw text may have blanks or a quote before the '/'.
  if (IsHostPath(SplitEditorText(text).program)) return std::string(text);
  return convert(text.substr(0, end)) + std::string(text.substr(end));
}

}  // namespace

std::string EditorTextShown(std::string_view stored) {
  return WithProgramWord(stored, cp932::AnsiUpper);
}

std::string EditorTextStored(std::string_view shown) {
  return WithProgramWord(shown, cp932::AnsiLower);
}

}  // namespace ravelko
