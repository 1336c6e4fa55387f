#include "platform/program_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/recording_editor.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

using namespace std::string_literals;
using Words = std::vector<std::string>;
namespace fs = std::filesystem;

// Pure rules ---------------------------------------------------------------------------------

struct SplitCase {
  std::string text;
  Words words;
};

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, SplitsAtBytesOneToThirtyTwo) {
  EXPECT_EQ(SplitCommandWords(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTable,
                         ::testing::Values(SplitCase{"NOTEPAD.EXE", {"NOTEPAD.EXE"}}, SplitCase{"", {}},
                                           SplitCase{"   ", {}},
                                           SplitCase{"  EDIT\t/R\x01x\x1F y  ", {"EDIT", "/R", "x", "y"}},
                                           SplitCase{"E \x95\x5C\x81\x40", {"E", "\x95\x5C\x81\x40"}},
                                           SplitCase{"E \x7F\x21", {"E", "\x7F\x21"}},
                                           SplitCase{"EDIT\0 GONE"s, {"EDIT"}}));

struct FormsCase {
  std::string word;
  Words forms;
};

class FormsTable : public ::testing::TestWithParam<FormsCase> {};

TEST_P(FormsTable, ProgramEndingsAreAlsoTriedWithout) {
  EXPECT_EQ(ProgramNameForms(GetParam().word), GetParam().forms);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormsTable,
    ::testing::Values(FormsCase{"GEDIT.EXE", {"GEDIT.EXE", "GEDIT"}},
                      FormsCase{"gedit.exe", {"gedit.exe", "gedit"}}, FormsCase{"X.Com", {"X.Com", "X"}},
                      FormsCase{"RUN.BAT", {"RUN.BAT", "RUN"}}, FormsCase{"OLD.PIF", {"OLD.PIF", "OLD"}},
                      FormsCase{"gedit", {"gedit"}}, FormsCase{"NOTE.TXT", {"NOTE.TXT"}},
                      FormsCase{".EXE", {".EXE"}},
                      FormsCase{"C:\\BIN\\ED.EXE", {"C:\\BIN\\ED.EXE", "C:\\BIN\\ED"}},
                      FormsCase{"C:\\.EXE", {"C:\\.EXE"}}, FormsCase{"C:.EXE", {"C:.EXE"}},
                      // 0x81 0x2E would be one character, so the word has no '.EXE' ending.
                      FormsCase{"X\x81.EXE", {"X\x81.EXE"}}));

// Finding the program ------------------------------------------------------------------------

class ProgramStart : public ::testing::Test {
 protected:
  ProgramStart()
      : driveC_(prefix_.MapDrive('c')),
        map_(prefix_.dosdevices().string()),
        home_("HOME", prefix_.dir().str()),
        wine_("WINEPREFIX", prefix_.dir().str()) {}

  fs::path MakeExecutable(const fs::path& relative, const std::string& content = "#!/bin/sh\n") {
    const fs::path path = prefix_.dir().Write(relative, content);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  testing::TempPrefix prefix_;
  fs::path driveC_;
  DriveMap map_;
  testing::ScopedEnv home_;
  testing::ScopedEnv wine_;
};

TEST_F(ProgramStart, DosNameThroughTheDriveMapLetterCaseIgnored) {
  const fs::path editor = MakeExecutable("drives/c/bin/editor");
  DosNameResolver resolver(map_);
  EXPECT_EQ(FindProgram(resolver, "C:\\BIN\\EDITOR"), editor.string());
  EXPECT_EQ(FindProgram(resolver, "c:\\bin\\Editor.Exe"), editor.string());
  EXPECT_EQ(FindProgram(resolver, "C:\\BIN\\MISSING"), "");
  EXPECT_EQ(FindProgram(resolver, "Q:\\BIN\\EDITOR"), "");  // a drive the map lacks
}

TEST_F(ProgramStart, OnlyExecutableOrdinaryFilesCount) {
  prefix_.dir().Write("drives/c/bin/plain", "#!/bin/sh\n");
  fs::permissions(driveC_ / "bin/plain", fs::perms::owner_read | fs::perms::owner_write);
  prefix_.dir().MakeDir("drives/c/bin/folder");
  fs::create_symlink(driveC_ / "bin/nowhere", driveC_ / "bin/dangling");
  fs::create_symlink(driveC_ / "bin/loop", driveC_ / "bin/loop");
  DosNameResolver resolver(map_);
  for (const char* name : {"C:\\BIN\\PLAIN", "C:\\BIN\\FOLDER", "C:\\BIN\\DANGLING", "C:\\BIN\\LOOP"})
    EXPECT_EQ(FindProgram(resolver, name), "") << name;
}

TEST_F(ProgramStart, BareNameInTheCurrentDirectoryThenOnPath) {
  const fs::path inPath = MakeExecutable("path1/editor");
  const fs::path later = MakeExecutable("path2/editor");
  const fs::path here = prefix_.dir().MakeDir("work");
  testing::ScopedEnv path(
      "PATH", (prefix_.dir().path() / "path1").string() + ":" + (prefix_.dir().path() / "path2").string());
  testing::ScopedCurrentDirectory cd(here);
  {
    DosNameResolver resolver(map_);
    EXPECT_EQ(FindProgram(resolver, "EDITOR.EXE"), inPath.string());
    EXPECT_EQ(FindProgram(resolver, "editor"), inPath.string());
    EXPECT_EQ(FindProgram(resolver, "NOSUCH"), "");
    EXPECT_EQ(FindProgram(resolver, "path1/editor"), "");  // a bare name is one name
  }
  const fs::path local = MakeExecutable("work/editor");
  DosNameResolver resolver(map_);
  EXPECT_EQ(FindProgram(resolver, "Editor"), local.string());
}

TEST_F(ProgramStart, PathEntriesThatAreNotProgramsArePassed) {
  prefix_.dir().MakeDir("path1/editor");
  const fs::path program = MakeExecutable("path2/EDITOR");
  testing::ScopedEnv path("PATH", ":" + (prefix_.dir().path() / "path1").string() +
                                      "::" + (prefix_.dir().path() / "path2").string() + ":");
  testing::ScopedCurrentDirectory cd(prefix_.dir().MakeDir("work"));
  DosNameResolver resolver(map_);
  EXPECT_EQ(FindProgram(resolver, "editor"), program.string());
}

// Starting ------------------------------------------------------------------------------------

bool HasChildren() {
  int status = 0;
  return !(::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD);
}

TEST_F(ProgramStart, ArgumentsReachTheEditorAsTheyStandAndNoShellRuns) {
  testing::RecordingEditor editor(driveC_ / "bin" / "editor");
  const fs::path canary = prefix_.dir().path() / "canary";
  const std::vector<std::string> names = {"plain.txt",
                                          "with blanks.txt",
                                          "quote's \"double\".txt",
                                          "semi;colon.txt",
                                          "dollar $HOME $(touch " + canary.string() + ").txt",
                                          "back`touch " + canary.string() + "`.txt",
                                          "-dash.txt",
                                          "star * and ? and \\.txt",
                                          "表.txt"};
  DosNameResolver resolver(map_);
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    const std::string file = prefix_.dir().Write("files/" + name, "x").string();
    const StartResult result = StartEditor(resolver, "C:\\BIN\\EDITOR -n \x95\x5C", file);
    ASSERT_TRUE(result.started) << name << " errno " << result.error;
    EXPECT_EQ(result.program, editor.script().string());
    EXPECT_EQ(result.argv, (Words{editor.script().string(), "-n", "表", file}));
    EXPECT_GT(result.pid, 0);
    EXPECT_FALSE(HasChildren()) << "the start left a child of ours behind";
    expected.push_back(file);
  }
  const auto runs = editor.WaitForRuns(names.size());
  ASSERT_EQ(runs.size(), names.size());
  std::vector<std::string> got;
  for (const auto& run : runs) {
    ASSERT_EQ(run.args.size(), 3u);
    EXPECT_EQ(run.args[0], "-n");
    EXPECT_EQ(run.args[1], "表");
    got.push_back(run.args[2]);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(fs::exists(canary));
  EXPECT_FALSE(HasChildren());
}

TEST_F(ProgramStart, EditorRunsOnItsOwnWithDevNullAsInputAndNoDescriptorOfOurs) {
  testing::RecordingEditor editor(driveC_ / "bin" / "editor");
  // A descriptor without close-on-exec, as a lock file or a list file might be. (A high number:
  // the script's own listing of its descriptors takes a low one.)
  const int opened = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(opened, 0);
  const int leaked = ::dup2(opened, 57);
  ::close(opened);
  ASSERT_EQ(leaked, 57);
  DosNameResolver resolver(map_);
  const std::string file = prefix_.dir().Write("files/a.txt", "x").string();
  const StartResult result = StartEditor(resolver, "C:\\BIN\\EDITOR", file);
  ::close(leaked);
  ASSERT_TRUE(result.started) << result.error;
  const auto runs = editor.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, Words{file});
  EXPECT_TRUE(runs[0].stdinIsDevNull);
  EXPECT_EQ(std::count(runs[0].fds.begin(), runs[0].fds.end(), leaked), 0);
  EXPECT_NE(runs[0].session, static_cast<long>(::getsid(0)));
  EXPECT_FALSE(HasChildren());
}

TEST_F(ProgramStart, BareNameWithExeEndingFoundOnPath) {
  testing::RecordingEditor editor(prefix_.dir().path() / "path" / "myedit");
  testing::ScopedEnv path("PATH", (prefix_.dir().path() / "path").string());
  testing::ScopedCurrentDirectory cd(prefix_.dir().MakeDir("work"));
  DosNameResolver resolver(map_);
  const StartResult result = StartEditor(resolver, "MYEDIT.EXE", "/some/file.txt");
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.program, editor.script().string());
  EXPECT_EQ(editor.WaitForRuns(1).at(0).args, Words{"/some/file.txt"});
}

TEST_F(ProgramStart, FailedStartsAreReportedInTheResult) {
  MakeExecutable("drives/c/bin/garbage",
                 "\x7F"
                 "not a program\n");
  testing::ScopedEnv path("PATH", (prefix_.dir().path() / "empty").string());
  DosNameResolver resolver(map_);
  struct Case {
    const char* editor;
    int error;
  };
  for (const Case& c : {Case{"C:\\BIN\\MISSING.EXE", ENOENT}, Case{"", ENOENT}, Case{"   ", ENOENT},
                        Case{"notepad.exe", ENOENT}, Case{"C:\\BIN\\GARBAGE", ENOEXEC}}) {
    const StartResult result = StartEditor(resolver, c.editor, "/some/file.txt");
    EXPECT_FALSE(result.started) << c.editor;
    EXPECT_EQ(result.error, c.error) << c.editor;
    EXPECT_EQ(result.pid, -1) << c.editor;
  }
  EXPECT_FALSE(HasChildren());
}

}  // namespace
}  // namespace ravelko
