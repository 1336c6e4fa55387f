// scripts/check-includes.sh on a small tree made here: each case puts one include into a file of
// one folder and expects the script to pass it or to name the file, the line and the broken rule.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

using testing::RunCommand;
using testing::TempDir;

// RAVELKO_SOURCE_DIR has to be a string literal, as the compiler joins it to the rest of the path.
constexpr const char* kScript = RAVELKO_SOURCE_DIR "/scripts/check-includes.sh";

// Each case gets its own tree with a single file, so a complaint can only be about that one
// include. The headers named in the includes are not in the tree, so the script has to judge by
// the path in the line alone.
TEST(CheckIncludes, FindsAnIncludeAcrossTheLayers) {
  struct Case {
    // Path inside the tree; its folder decides which rules apply. app/main.cpp may not include
    // window/form1.h while app/window/window_part.cpp may, so an inner folder does not simply
    // follow the rules of the outer one.
    const char* file;
    const char* include;
    // The folder named as out of reach is the rule's, not always the header's own:
    // platform/start/a.h including platform/common/unique_fd.h is told about platform/, while
    // platform/names/ including a header of platform/programs/ is told about that inner folder.
    const char* complaint;  // nullptr: the include is allowed
  };
  // Several rows mark the edge of a rule from both sides: callup/ may reach platform/start/ but
  // not platform/programs/, and window/ may use Qt but window/model/ may not. The row with spaces
  // around the # checks that such spelling does not hide an include.
  const Case cases[] = {
      {"text/a.cpp", "#include \"text/b.h\"", nullptr},
      {"text/a.cpp", "#include \"platform/names/dos_file.h\"", "text/ may not reach platform/"},
      {"text/a.h", "  #  include \"callup/call_up.h\"", "text/ may not reach callup/"},
      {"platform/a.cpp", "#include \"settings/settings_store.h\"", "platform/ may not reach settings/"},
      {"platform/common/a.cpp", "#include \"platform/places/profile.h\"",
       "platform/common/ may not reach platform/places/"},
      {"platform/places/a.cpp", "#include \"platform/names/dos_names.h\"",
       "platform/places/ may not reach platform/names/"},
      {"platform/names/a.cpp", "#include \"platform/programs/program_start.h\"",
       "platform/names/ may not reach platform/programs/"},
      {"platform/programs/a.cpp", "#include \"platform/names/dos_file.h\"", nullptr},
      {"platform/names/a.cpp", "#include \"platform/common/cp932_convert.h\"", nullptr},
      {"platform/a.cpp", "#include \"platform/common/unique_fd.h\"", nullptr},
      {"platform/common/a.cpp", "#include \"platform/a_file_in_no_room.h\"", nullptr},
      {"platform/names/a.cpp", "#include \"settings/settings_store.h\"",
       "platform/names/ may not reach settings/"},
      {"platform/programs/a.h", "#include <QProcess>", "platform/programs/ sees no Qt"},
      {"settings/a.cpp", "#include \"platform/places/profile.h\"", nullptr},
      {"callup/a.cpp", "#include \"text/host_path.h\"", nullptr},
      {"callup/a.cpp", "#include \"platform/programs/program_start.h\"", "callup/ may not reach platform/"},
      {"callup/a.cpp", "#include \"platform/start/start_command.h\"", nullptr},
      {"platform/a.cpp", "#include \"platform/start/start_command.h\"", nullptr},
      {"platform/start/a.h", "#include \"platform/common/unique_fd.h\"",
       "platform/start/ may not reach platform/"},
      {"platform/start/a.h", "#include <QString>", "platform/start/ sees no Qt"},
      {"callup/a.cpp", "#include \"callup/host/host_call_up_services.h\"",
       "callup/ may not reach callup/host/"},
      {"callup/a.cpp", "#include \"window/form1.h\"", "callup/ may not reach window/"},
      {"callup/host/a.cpp", "#include \"platform/names/dos_file.h\"", nullptr},
      {"settings/a.cpp", "#include \"window/model/form_model.h\"", "settings/ may not reach window/model/"},
      {"window/rules/a.cpp", "#include \"platform/common/cp932_convert.h\"",
       "window/rules/ may not reach platform/"},
      {"window/model/a.cpp", "#include \"window/form1.h\"", "window/model/ may not reach window/"},
      {"window/model/a.cpp", "#include <QString>", "window/model/ sees no Qt"},
      {"callup/a.h", "#include <QtCore/qglobal.h>", "callup/ sees no Qt"},
      {"window/a.cpp", "#include <QWidget>", nullptr},
      {"window/a.cpp", "#include \"app/launch_rules.h\"", "window/ may not reach app/"},
      {"app/main.cpp", "#include \"window/form1.h\"", "app/ may not reach window/"},
      {"app/main.cpp", "#include <QApplication>", "app/ sees no Qt"},
      {"app/main.cpp", "#include \"app/window/x.h\"", "app/ may not reach app/window/"},
      {"app/main.cpp", "#include \"window/model/form_model.h\"", nullptr},
      {"app/window/window_part.cpp", "#include \"window/form1.h\"", nullptr},
      {"app/window/window_part.cpp", "#include <QApplication>", nullptr},
      {"app/window/window_part.cpp", "#include \"app/launch_rules.h\"", nullptr},
      {"tools/scan/main.cpp", "#include \"callup/host/host_call_up_services.h\"", nullptr},
      {"tools/scan/main.cpp", "#include <QFile>", "tools/scan/ sees no Qt"},
      {"text/a.cpp", "#include <string>", nullptr},
      {"text/a.cpp", "// #include \"window/form1.h\"", nullptr},  // a comment is no include
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.include);
    TempDir tree;
    tree.Write(c.file, std::string("#pragma once\n\n") + c.include + "\n");
    // bash is named as the program to run, so the script needs no execute permission.
    const auto result = RunCommand({"bash", kScript, tree.str()});
    if (c.complaint == nullptr) {
      EXPECT_EQ(result.exitCode, 0) << result.output;
    } else {
      // Exactly 1, because bash ends with 127 when it cannot find the script, and that must not
      // pass for a complaint.
      EXPECT_EQ(result.exitCode, 1) << result.output;
      EXPECT_NE(result.output.find(std::string(c.file) + ":3: "), std::string::npos) << result.output;
      EXPECT_NE(result.output.find(c.complaint), std::string::npos) << result.output;
    }
  }
}

// The tree itself keeps to its layers.
TEST(CheckIncludes, TheSourceTreePasses) {
  // Runs on the real sources, so the result depends on the tree as it is when the test runs; on
  // failure the script's output is shown.
  const auto result = RunCommand({"bash", kScript, RAVELKO_SOURCE_DIR});
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
}  // namespace ravelko
