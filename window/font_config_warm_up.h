// Fontconfig reads its configuration and font caches (several milliseconds) the first time a font is
// asked for, which in the window is the first edit box. Read on a thread of its own while Qt opens
// the display, it is ready by then.
#pragma once

#include <thread>

namespace ravelko {

class FontConfigWarmUp {
 public:
  FontConfigWarmUp();
  ~FontConfigWarmUp();  // waits, as Wait()
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

  // Waits until fontconfig is ready. Called before the first font is used, so that Qt finds it read
  // instead of reading it a second time beside the thread.
  void Wait();

 private:
  std::thread reader_;
};

}  // namespace ravelko
