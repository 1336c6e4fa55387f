// The editor text's letter case. A program word that is a DOS name or a bare name is found with
// letter case ignored, so the window shows it in upper case and keeps it in lower case, as the old
// window did with the whole text; a program word that is a host path (/usr/bin/gedit, also in the
// quoted form) names a host file, whose case is part of its name, and keeps it. The words after it
// are the program's own options and arguments (gedit --new-window) and keep their case in the edit
// box, in the call-up and in the settings file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko {

// As the edit box shows a stored editor text: the program word in ANSI upper case (cp932), unless
// it is a host path.
std::string EditorTextShown(std::string_view stored);

// As the settings file keeps the edit box's text: the program word in ANSI lower case (cp932),
// unless it is a host path.
std::string EditorTextStored(std::string_view shown);

// The words that make a Linux editor read the send-texts as code page 932 (Shift-JIS), for the
// editors whose command line takes an encoding: by the program file's name (mousepad, gedit,
// pluma, xed, kate, kwrite, vim and gvim, emacs; a name's part before a dot, as vim.gtk3), each
// with its own option and its own name for the code page. Empty for any other program, and when the editor's
// arguments already give an encoding in that editor's terms (mousepad --encoding=UTF-8, vim --cmd "set
// fencs=utf-8").
std::vector<std::string> EncodingArguments(std::string_view programFileName,
                                           const std::vector<std::string>& arguments);

// Where the editor text puts the files, by the field codes of a desktop entry's Exec line in its
// arguments: kOne for %f (or %u) at that place, one start per file; kAll for %F (or %U) as a word
// of its own, every file of the call-up as arguments of one start; kNone without a field code, the
// file after the last argument as before.
enum class FilePlacing { kNone, kOne, kAll };
FilePlacing FilePlacingOf(const std::vector<std::string>& arguments);

// The arguments with the files put in: a word %F or %U becomes one word per file; %f, %u (and %F,
// %U within a word) the first file; %% a single %; the codes that name what only a desktop entry
// has (%i %c %k) and the deprecated ones (%d %D %n %N %v %m) go, and a word left empty by that goes
// too; any other % stays. Without a field code (kNone) the arguments stay as they are and the
// files follow them.
std::vector<std::string> PlaceFiles(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& files);

// For kAll: where the files begin among the arguments PlaceFiles gives.
std::size_t AllFilesPlace(const std::vector<std::string>& arguments);

}  // namespace ravelko
