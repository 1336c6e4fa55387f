// The program's code page 932 texts as Qt's strings and back: the window's side of the host
// boundary.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ravelko {

// A byte that does not convert becomes U+FFFD.
QString FromCp932(std::string_view text);

// A character that code page 932 lacks becomes '?'.
std::string ToCp932(const QString& text);

// An edit box's text, which the program keeps: every byte comes back as it was, also one without a
// character in code page 932 (see cp932::ToUtf8Kept).
QString EditTextFromCp932(std::string_view text);
std::string EditTextToCp932(const QString& text);

}  // namespace ravelko
