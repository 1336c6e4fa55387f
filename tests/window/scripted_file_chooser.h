// A file chooser for tests: answers from a script, one answer per call (nullopt = cancel), and keeps
// the requests.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "window/file_chooser.h"

namespace ravelko {

class ScriptedFileChooser : public FileChooser {
 public:
  std::optional<std::string> ChooseFile(const FileChooserRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<std::string>> answers;
  std::vector<FileChooserRequest> requests;
};

}  // namespace ravelko
