// An error presenter for tests: keeps what would have been shown, without a modal loop.
#pragma once

#include <string>
#include <vector>

#include "window/error_presenter.h"

namespace ravelko {

class RecordingErrorPresenter : public ErrorPresenter {
 public:
  struct Shown {
    std::string text;     // as given (cp932, no "。")
    std::string caption;  // as given (cp932)
  };
  void ShowError(const std::string& textCp932, const std::string& captionCp932) override {
    shown.push_back({textCp932, captionCp932});
  }
  std::vector<Shown> shown;
};

}  // namespace ravelko
