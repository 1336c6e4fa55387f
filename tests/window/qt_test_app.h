// One QApplication for a window test program, on the offscreen platform, with a home and a
// configuration folder of its own (Qt's file dialog keeps its state there).
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>
#include <functional>

#include "tests/support/temp_dir.h"

namespace ravelko::testing {

inline QApplication& TestApplication() {
  static TempDir home;
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("HOME", home.str().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    static int argc = 1;
    static char name[] = "ravelko-window-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // kept to the end of the program
  }();
  return *app;
}

// Runs what is queued, and the deletions asked for with deleteLater.
inline void ProcessEventsAndDeletes() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets events through until the condition holds; false when it never does within the rounds given
// (a failing condition, not a slow machine: each round waits for events up to 10 ms).
inline bool ProcessEventsUntil(const std::function<bool()>& condition, int rounds = 500) {
  for (int i = 0; i < rounds; ++i) {
    if (condition()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return condition();
}

}  // namespace ravelko::testing
