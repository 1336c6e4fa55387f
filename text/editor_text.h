// The editor text's letter case. A program word that is a DOS name or a bare name is found with
// letter case ignored, so the window shows it in upper case and keeps it in lower case, as the old
// window did with the whole text; a program word that is a host path (/usr/bin/gedit, also in the
// quoted form) names a host file, whose case is part of its name, and keeps it. The words after it
// are the program's own options and arguments (gedit --new-window) and keep their case in the edit
// box, in the call-up and in the settings file.
#pragma once

#include <string>
#include <string_view>

namespace ravelko {

// As the edit box shows a stored editor text: the program word in ANSI upper case (cp932), unless
// it is a host path.
std::string EditorTextShown(std::string_view stored);

// As the settings file keeps the edit box's text: the program word in ANSI lower case (cp932),
// unless it is a host path.
std::string EditorTextStored(std::string_view shown);

}  // namespace ravelko
