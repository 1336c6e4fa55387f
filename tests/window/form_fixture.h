// A window under test: settings in a temporary folder, a fixed 1024 x 768 screen, a recording error
// box, a scripted file dialog and recording call-up services.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/cp932_convert.h"
#include "platform/names/dos_names.h"
#include "tests/support/temp_dir.h"
#include "tests/window/fake_call_up_services.h"
#include "tests/window/qt_test_app.h"
#include "tests/window/recording_error_presenter.h"
#include "tests/window/scripted_file_chooser.h"
#include "window/error_presenter.h"
#include "window/file_chooser.h"
#include "window/form1.h"
#include "window/form_context.h"

namespace ravelko::testing {

// Builds a TForm1 on offscreen Qt with its services replaced, so that a test sets the members,
// calls Create and then looks at what was recorded. Context gives the form pointers into the
// fixture, so the destructor deletes a form that is still there in its body, before those members
// go. prefix_ must stand before map_, which is built from its path. form_ tracks only the form
// created last.
class FormTest : public ::testing::Test {
 protected:
  FormTest() : map_(prefix_.dosdevices().string()) { TestApplication(); }

  ~FormTest() override {
    if (form_) delete form_.data();  // never closed: nothing written
    ProcessEventsAndDeletes();
  }

  std::string SettingsPath() const { return (prefix_.dir().path() / "ravelko.ini").string(); }

  FormContext Context(std::string arguments = "") {
    FormContext context;
    context.driveMap = &map_;
    context.programDirectoryDos = "Z:\\opt\\ravelko\\";
    context.settings.hostPath = settingsHostPath_.empty() ? SettingsPath() : settingsHostPath_;
    context.settings.dosName = "Z:\\OPT\\RAVELKO\\RAVELKO.INI";
    context.argumentText = std::move(arguments);
    context.errorPresenter = &errors_;
    context.fileChooser = &chooser_;
    // The factory holds its own share of the log, so the records outlive the services it makes.
    context.makeCallUpServices = [log = log_] { return std::make_unique<FakeCallUpServices>(log); };
    // Asked at each call, so a test can change screen_ after Create.
    context.screenSize = [this] { return screen_; };
    return context;
  }

  TForm1* Create(std::string arguments = "") {
    form_ = new TForm1(Context(std::move(arguments)));
    return form_.data();
  }

  void WriteSettings(std::string_view lines) {
    prefix_.dir().Write("ravelko.ini", "[Ravelko]\r\n" + std::string(lines));
  }

  // Gives the bytes as they are, CR included, and an empty string when there is no file. It reads
  // SettingsPath() even when settingsHostPath_ sends the form elsewhere.
  std::string ReadSettings() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The settings file's lines, line ends dropped.
  std::vector<std::string> SettingsLines() const {
    std::vector<std::string> lines;
    std::stringstream text(ReadSettings());
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }

  static std::string J(std::string_view utf8) { return cp932::Literal(utf8); }

  TempPrefix prefix_;
  DriveMap map_;
  RecordingErrorPresenter errors_;
  ScriptedFileChooser chooser_;
  std::shared_ptr<CallUpLog> log_ = std::make_shared<CallUpLog>();
  QSize screen_{1024, 768};
  std::string settingsHostPath_;
  // Turns null by itself when the form is destroyed, so the destructor cannot delete it twice.
  QPointer<TForm1> form_;
};

}  // namespace ravelko::testing
