// A yardstick for the run without a display: a program that links the Qt libraries ravelko links
// and does nothing, so the cost of loading them alone can be set against a headless "ravelko /a".
// The calls below never run; they keep each library a real dependency of the program.
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] == '\x01') {
    QCoreApplication::setApplicationName(QString());
    QGuiApplication::setDesktopFileName(QString());
    QApplication::beep();
  }
  return 0;
}
