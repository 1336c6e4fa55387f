// The fonts cost the window's start several milliseconds before its first text: fontconfig reads
// its configuration and font caches, then Qt lists every font of the system. Both are done on a
// thread of their own, fontconfig while Qt opens the display and Qt's list once the application is
// there, while the window makes its first controls. Qt's font database is thread-safe: the window's
// first text waits under Qt's own lock for a list still being made, and a list the window made first
// is not made again.
#pragma once

#include <future>
#include <thread>

namespace ravelko {

class FontWarmUp {
 public:
  FontWarmUp();   // starts fontconfig's read
  ~FontWarmUp();  // Finish()
  FontWarmUp(const FontWarmUp&) = delete;
  FontWarmUp& operator=(const FontWarmUp&) = delete;

  // The QGuiApplication is there: Qt's font list may be made now.
  void ApplicationStarted();
  // Waits for the thread (which then makes no list if the application was not there). Called while
  // the application is still there.
  void Finish();

 private:
  std::promise<bool> applicationThere_;
  bool told_ = false;
  std::thread thread_;
};

}  // namespace ravelko
