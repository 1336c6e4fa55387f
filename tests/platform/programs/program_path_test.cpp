#include "platform/programs/program_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

using ravelko::testing::TempPrefix;

TEST(ProgramPath, RunningProgramIsThisTest) {
  std::filesystem::path exe = ProgramHostPath();
  EXPECT_EQ(exe, std::filesystem::canonical("/proc/self/exe"));
  EXPECT_EQ(exe.filename(), "test_program_path");
}

struct DirCase {
  std::string hostProgram;  // relative to the prefix's drive c, or absolute when it starts with '/'
  std::string expected;
};

class ProgramDirectory : public ::testing::TestWithParam<DirCase> {};

// Upper case as the old system reported module paths, always with the trailing backslash.
TEST_P(ProgramDirectory, IsTheUpperCaseDosFolderWithBackslash) {
  TempPrefix prefix;
  auto drive = prefix.MapDrive('c');
  std::filesystem::create_directories(drive / "Opt" / "ravelko");
  std::filesystem::create_directories(drive / "\xe8\xa1\xa8");  // '表', second byte 0x5C in code page 932
  DriveMap map(prefix.dosdevices().string());
  const DirCase& c = GetParam();
  std::string host = c.hostProgram.front() == '/' ? c.hostProgram : (drive / c.hostProgram).string();
  EXPECT_EQ(ProgramDirectoryDosFor(map, host), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramDirectory,
                         ::testing::Values(DirCase{"Opt/ravelko/ravelko", "C:\\OPT\\RAVELKO\\"},
                                           DirCase{"ravelko", "C:\\"},
                                           DirCase{"\xe8\xa1\xa8/ravelko", "C:\\\x95\x5c\\"},
                                           DirCase{"/opt/ravelko/ravelko", "Z:\\OPT\\RAVELKO\\"},
                                           DirCase{"/ravelko", "Z:\\"}));

}  // namespace
}  // namespace ravelko
