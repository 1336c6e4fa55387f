// The editor text's letter case. The program word is found with letter case ignored, so the window
// shows it in upper case and keeps it in lower case, as the old window did with the whole text; the
// words after it are the program's own options and arguments (gedit --new-window) and keep their
// case in the edit box, in the call-up and in the settings file.
#pragma once

#include <string>
#include <string_view>

namespace ravelko {

// As the edit box shows a stored editor text: the program word in ANSI upper case (cp932).
std::string EditorTextShown(std::string_view stored);

// As the settings file keeps the edit box's text: the program word in ANSI lower case (cp932).
std::string EditorTextStored(std::string_view shown);

}  // namespace ravelko
