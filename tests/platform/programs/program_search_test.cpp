/*
 * Checks how a typed editor name becomes a host file and a program kind. A table first drives the
 * pure classification rules. The fixture then builds a throwaway drive C and a private PATH, and
 * its helpers write files whose content and mode decide what they count as. The tests search by
 * DOS name, bare name and host path, often adding files between searches so that the order of
 * places shows. The search for the Wine loader comes last and shares the same PATH.
 */
#include "platform/programs/program_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Pure rules ---------------------------------------------------------------------------------

struct KindCase {
  // Becomes the ending of the test's name through the lambda below the table, so it must be unique
  // there and hold only letters, digits or underscores.
  const char* name;
  std::string firstBytes;
  std::string fileName;
  bool executable;
  ProgramKind kind;
};

class KindTable : public ::testing::TestWithParam<KindCase> {};

// The MZ header wins over the execute bit: "ed" is a Windows program although it is executable.
// The endings .bat and .pif are enough without a header, but .exe is not: "fake.exe" starting with
// "#!" and not executable is no program.
TEST_P(KindTable, WindowsProgramsByHeaderOrEndingNativeByExecuteBit) {
  const KindCase& c = GetParam();
  EXPECT_EQ(ClassifyProgramFile(c.firstBytes, c.fileName, c.executable), c.kind);
}

// The ELF bytes are written as two literals because a hex escape takes in every hex digit after
// it: E would be read as part of the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, KindTable,
    ::testing::Values(KindCase{"MzHeader", "MZ", "notepad.exe", false, ProgramKind::kWindows},
                      KindCase{"MzHeaderExecutable", "MZ", "ed", true, ProgramKind::kWindows},
                      KindCase{"Batch", "@e", "RUN.BAT", false, ProgramKind::kWindows},
                      KindCase{"PifLowerCase", "", "old.pif", false, ProgramKind::kWindows},
                      KindCase{"Elf",
                               "\x7F"
                               "E",
                               "gedit", true, ProgramKind::kNative},
                      KindCase{"Script", "#!", "record.sh", true, ProgramKind::kNative},
                      KindCase{"ScriptNotExecutable", "#!", "record.sh", false, ProgramKind::kNotAProgram},
                      KindCase{"ExeNameWithoutHeader", "#!", "fake.exe", false, ProgramKind::kNotAProgram},
                      KindCase{"LowerCaseMzIsNoHeader", "mz", "x.exe", false, ProgramKind::kNotAProgram},
                      KindCase{"EmptyFile", "", "empty", false, ProgramKind::kNotAProgram}),
    [](const auto& row) { return std::string(row.param.name); });

// Finding the program ------------------------------------------------------------------------

class ProgramSearchTest : public ::testing::Test {
 protected:
  // Drive c is mapped before the drive map is made, and the members' order of declaration keeps it
  // so. PATH is replaced outright, so an editor or Wine installed on the machine cannot be found;
  // its middle entry is relative on purpose.
  ProgramSearchTest()
      : driveC_(prefix_.MapDrive('c')),
        map_(prefix_.dosdevices().string()),
        home_("HOME", prefix_.dir().str()),
        path_("PATH", (prefix_.dir().path() / "path1").string() +
                          ":relative:" + (prefix_.dir().path() / "path2").string()) {}

  // Permissions are replaced after the write, so the mode is exactly the one asked for, whatever
  // the umask.
  fs::path Write(const fs::path& relative, const std::string& content, fs::perms mode) {
    const fs::path path = prefix_.dir().Write(relative, content);
    fs::permissions(path, mode);
    return path;
  }
  fs::path Native(const fs::path& relative) { return Write(relative, "#!/bin/sh\n", fs::perms::owner_all); }
  // No execute bit, so only the MZ header can make this file a program.
  fs::path Windows(const fs::path& relative) {
    return Write(relative, "MZ\x90", fs::perms::owner_read | fs::perms::owner_write);
  }

  ProgramSearch Find(std::string_view word) {
    DosNameResolver resolver(map_);
    return FindProgram(resolver, word);
  }
  // Any failure gives an empty string; a test that cares about the reason calls Find instead.
  std::string Found(std::string_view word) {
    const ProgramSearch search = Find(word);
    return search.program ? search.program->hostPath : "";
  }

  testing::TempPrefix prefix_;
  fs::path driveC_;
  DriveMap map_;
  testing::ScopedEnv home_;
  testing::ScopedEnv path_;
};

TEST_F(ProgramSearchTest, DosNameThroughTheDriveMapLetterCaseIgnored) {
  const fs::path editor = Native("drives/c/bin/editor");
  EXPECT_EQ(Found("C:\\BIN\\EDITOR"), editor.string());
  EXPECT_EQ(Found("c:\\bin\\Editor.Exe"), editor.string());
  EXPECT_EQ(Find("C:\\BIN\\MISSING").failure, SearchFailure::kNotFound);
  EXPECT_EQ(Find("Q:\\BIN\\EDITOR").failure, SearchFailure::kNotFound);  // a drive the map lacks
}

TEST_F(ProgramSearchTest, NameWithoutEndingFindsTheExe) {
  const fs::path ed = Windows("drives/c/tools/ED.EXE");
  EXPECT_EQ(Found("C:\\TOOLS\\ED"), ed.string());
  EXPECT_EQ(Find("C:\\TOOLS\\ED").program->kind, ProgramKind::kWindows);
}

struct KindOnDiskCase {
  const char* name;
  const char* content;
  fs::perms mode;
  std::optional<ProgramKind> kind;  // nullopt: found nothing that is a program
};

// SCRIPT and PLAIN have the same content and differ only in the execute bit, which alone decides
// between a native program and none.
TEST_F(ProgramSearchTest, WhatAFoundFileIs) {
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  const KindOnDiskCase cases[] = {
      {"MZ.EXE", "MZ\x90\x00", rw, ProgramKind::kWindows},
      {"RUN.BAT", "@echo off\r\n", rw, ProgramKind::kWindows},
      {"OLD.PIF", "\x00\x78", rw, ProgramKind::kWindows},
      {"ELF",
       "\x7F"
       "ELF\x02",
       fs::perms::owner_all, ProgramKind::kNative},
      {"SCRIPT", "#!/bin/sh\n", fs::perms::owner_all, ProgramKind::kNative},
      {"PLAIN", "#!/bin/sh\n", rw, std::nullopt},
  };
  for (const KindOnDiskCase& c : cases) {
    Write(fs::path("drives/c/bin") / c.name, c.content, c.mode);
    const ProgramSearch search = Find("C:\\BIN\\"s + c.name);
    if (c.kind) {
      ASSERT_TRUE(search.program) << c.name;
      EXPECT_EQ(search.program->kind, *c.kind) << c.name;
    } else {
      EXPECT_FALSE(search.program) << c.name;
      EXPECT_EQ(search.failure, SearchFailure::kNotAProgram) << c.name;
    }
  }
  // A folder, a link to nothing and a link to itself count as not found, rather than as files that
  // are no programs. The links need the bin folder that the loop above created.
  prefix_.dir().MakeDir("drives/c/bin/FOLDER.EXE");
  fs::create_symlink(driveC_ / "bin/nowhere", driveC_ / "bin/dangling");
  fs::create_symlink(driveC_ / "bin/loop", driveC_ / "bin/loop");
  for (const char* name : {"C:\\BIN\\FOLDER.EXE", "C:\\BIN\\DANGLING", "C:\\BIN\\LOOP"})
    EXPECT_EQ(Find(name).failure, SearchFailure::kNotFound) << name;
}

// Files are added from the last place searched to the first, so each new one must hide those
// before it: path2, path1, system32, then WINDOWS. Creating them in another order would prove
// nothing about precedence.
TEST_F(ProgramSearchTest, BareNameInTheWindowsFoldersThenOnPathNeverInTheCurrentDirectory) {
  testing::ScopedCurrentDirectory cd(prefix_.dir().MakeDir("work"));
  Native("work/editor");
  Native("work/relative/editor");  // a relative PATH entry names a folder below the current one
  EXPECT_EQ(Find("editor").failure, SearchFailure::kNotFound);

  const fs::path later = Native("path2/editor");
  EXPECT_EQ(Found("editor"), later.string());
  const fs::path first = Native("path1/EDITOR");
  EXPECT_EQ(Found("Editor.exe"), first.string());  // letter case ignored, ".exe" also tried without
  const fs::path system32 = Windows("drives/c/WINDOWS/system32/editor.exe");
  EXPECT_EQ(Found("editor"), system32.string());  // ".EXE" appended to a name without an ending
  const fs::path windows = Windows("drives/c/WINDOWS/EDITOR.EXE");
  EXPECT_EQ(Found("editor.exe"), windows.string());
  EXPECT_EQ(Found("path1/editor"), "");  // a bare name is one name
}

// The name as written and in lower case are tried before the folder is listed: a folder that
// cannot be listed (no read permission; root lists it anyway) still yields them, the name as
// written first.
TEST_F(ProgramSearchTest, NameAsWrittenThenInLowerCaseWithoutAListing) {
  const fs::path lower = Native("path1/editor");
  const fs::path written = Native("path1/Editor");
  // Without read permission the folder cannot be listed, but with execute permission a file whose
  // exact name is known can still be reached.
  fs::permissions(prefix_.dir().path() / "path1", fs::perms::owner_write | fs::perms::owner_exec,
                  fs::perm_options::replace);
  EXPECT_EQ(Found("Editor"), written.string());
  EXPECT_EQ(Found("EDITOR"), lower.string());
  EXPECT_EQ(Found("EDITOR.EXE"), lower.string());  // ".EXE" left off still, in lower case
  const fs::path exe = Windows("path2/notepad.exe");
  EXPECT_EQ(Found("NOTEPAD"), exe.string());  // ".EXE" appended, in lower case
  // Gives back the read permission that listing and removing the folder need. The checks above are
  // EXPECTs, which do not leave the test, so this runs even when one fails.
  fs::permissions(prefix_.dir().path() / "path1", fs::perms::owner_all, fs::perm_options::replace);
}

// A match that is no program does not end the search: path2 is still tried. It only changes the
// reason given when nothing better turns up.
TEST_F(ProgramSearchTest, FilesThatAreNoProgramsArePassedAndReported) {
  Write("path1/editor", "text", fs::perms::owner_read);
  EXPECT_EQ(Find("editor").failure, SearchFailure::kNotAProgram);
  const fs::path program = Native("path2/editor");
  EXPECT_EQ(Found("editor"), program.string());
}

TEST_F(ProgramSearchTest, SlashFirstIsAHostPath) {
  const fs::path gedit = Native("usr/bin/gedit");
  EXPECT_EQ(Found(gedit.string()), gedit.string());
  EXPECT_EQ(Find(gedit.string() + "-missing").failure, SearchFailure::kNotFound);
  EXPECT_EQ(Find((prefix_.dir().path() / "usr").string()).failure, SearchFailure::kNotFound);  // a folder
}

// The wine written to path2 stays there after the inner block, so the later checks also show that
// WINELOADER goes before PATH.
TEST_F(ProgramSearchTest, WineLoaderFromWineloaderThenPath) {
  {
    testing::ScopedEnv unset("WINELOADER", std::nullopt);
    EXPECT_EQ(FindWineLoader(), std::nullopt);
    const fs::path wine = Native("path2/wine");
    EXPECT_EQ(FindWineLoader(), wine.string());
  }
  const fs::path own = Native("opt/wine-staging/bin/wine");
  testing::ScopedEnv named("WINELOADER", own.string());
  EXPECT_EQ(FindWineLoader(), own.string());
  // A WINELOADER that names a missing file gives no loader at all, with no falling back to the
  // wine in path2.
  testing::ScopedEnv missing("WINELOADER", (prefix_.dir().path() / "no/wine").string());
  EXPECT_EQ(FindWineLoader(), std::nullopt);
  const fs::path bare = Native("path1/wine64");
  // A value without a slash is looked up on PATH, here in path1.
  testing::ScopedEnv bareName("WINELOADER", "wine64");
  EXPECT_EQ(FindWineLoader(), bare.string());
}

}  // namespace
}  // namespace ravelko
