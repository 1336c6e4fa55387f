// The Debian package that scripts/build-deb.sh made from the tree (the package_build step): its
// files, its fields and lintian's verdict. Each case unpacks the package into a folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using ravelko::testing::CommandResult;
using ravelko::testing::RunCommand;
using ravelko::testing::Slurp;
using ravelko::testing::TempDir;

// Each number is both the folder's name, as 48 gives 48x48, and the width and height the PNG in it
// must have.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Takes newlines and spaces off the end only. A command's answer such as "amd64\n" would otherwise
// put its newline into the middle of a file name.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The architecture is asked of dpkg on each call, so the name follows the machine that runs the
// tests: on amd64 it ends in _amd64.deb.
fs::path PackageFile() {
  const std::string arch = Trimmed(RunCommand({"dpkg", "--print-architecture"}).output);
  return fs::path(RAVELKO_PACKAGE_DIR) / ("ravelko_" RAVELKO_VERSION "_" + arch + ".deb");
}

// Reads the control field from the .deb itself; the tree unpacked under root_ holds no control
// data.
std::string Field(const std::string& name) {
  return Trimmed(RunCommand({"dpkg-deb", "--field", PackageFile().string(), name}).output);
}

// GoogleTest makes a new fixture object for each case, so no case sees what another did to root_.
// Extracting only lays out the files: no maintainer script runs and nothing is installed on the
// machine.
class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the case's body from running, so a missing package is
    // reported as such.
    ASSERT_TRUE(fs::is_regular_file(PackageFile())) << PackageFile() << " was not built";
    const CommandResult unpacked = RunCommand({"dpkg-deb", "--extract", PackageFile().string(), root_.str()});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
  }
  // The path must be relative: joined to an absolute one, fs::path drops root_, and the case would
  // look at the machine's own /usr.
  fs::path Installed(const std::string& path) const { return root_.path() / path; }
  TempDir root_;
};

TEST_F(Package, HoldsTheProgramsTheirManualPagesTheEntryTheIconAndTheMetadata) {
  for (const char* program : {"usr/bin/ravelko", "usr/bin/ravelko-scan"}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(::access(Installed(program).c_str(), X_OK), 0);
  }
  for (const char* file :
       {"usr/share/man/man1/ravelko.1.gz", "usr/share/man/man1/ravelko-scan.1.gz",
        "usr/share/applications/ravelko.desktop", "usr/share/metainfo/org.example.Ravelko.metainfo.xml",
        "usr/share/icons/hicolor/scalable/apps/ravelko.svg", "usr/share/doc/ravelko/copyright",
        "usr/share/doc/ravelko/changelog.gz"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(fs::is_regular_file(Installed(file)));
  }
}

// The program itself links no Qt; its window part, which does, lies in the package's own library
// folder, where the program looks for it.
TEST_F(Package, HoldsTheWindowPartInItsPrivateLibraryFolderAndTheProgramLinksNoQt) {
  // The library folder is named by the multiarch triplet, such as x86_64-linux-gnu, not by the
  // package's architecture, amd64.
  const std::string multiarch = Trimmed(RunCommand({"dpkg-architecture", "-qDEB_HOST_MULTIARCH"}).output);
  const fs::path windowPart = Installed("usr/lib/" + multiarch + "/ravelko/ravelko-window.so");
  ASSERT_TRUE(fs::is_regular_file(windowPart)) << windowPart;
  const CommandResult program = RunCommand({"readelf", "--dynamic", Installed("usr/bin/ravelko").string()});
  ASSERT_EQ(program.exitCode, 0) << program.output;
  // Shows that readelf did list libraries; without this, an empty listing would pass the search
  // for Qt below.
  EXPECT_NE(program.output.find("(NEEDED)"), std::string::npos) << program.output;
  EXPECT_EQ(program.output.find("libQt6"), std::string::npos) << program.output;
  const CommandResult part = RunCommand({"readelf", "--dynamic", windowPart.string()});
  EXPECT_NE(part.output.find("libQt6Widgets"), std::string::npos) << part.output;
}

// A PNG's width and height stand big-endian at bytes 16 and 20 of its IHDR chunk.
TEST_F(Package, EachPngIconIsDrawnAtTheSizeOfItsFolder) {
  for (int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    SCOPED_TRACE(name);
    const std::string png = Slurp(Installed("usr/share/icons/hicolor/" + name + "/apps/ravelko.png"));
    // at(20) reads bytes 20 to 23, so 24 bytes are the least that can be checked.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Shifts in four bytes, the highest first: 00 00 01 00 gives 256. The cast keeps a byte of
    // 0x80 or more from being sign-extended over the bits already read.
    auto at = [&](std::size_t k) {
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[k + i]);
      return v;
    };
    EXPECT_EQ(at(16), static_cast<std::uint32_t>(size));
    EXPECT_EQ(at(20), static_cast<std::uint32_t>(size));
  }
}

TEST_F(Package, DependsOnWhatItLinksAndLoadsAndRecommendsWine) {
  // Searched by substring, since entries may carry a version bound, as in "libc6 (>= 2.34)", or a
  // longer name such as libqt6core6t64.
  const std::string depends = Field("Depends");
  for (const char* needed : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                             "fonts-ipafont-gothic", "libqt6svg6"})
    EXPECT_NE(depends.find(needed), std::string::npos) << needed << " missing in: " << depends;
  // Compared whole, so a change of order or spacing in the field fails too.
  EXPECT_EQ(Field("Recommends"),
            "wine, locales, qt6-translations-l10n, qt6-wayland");  // locales: Japanese for Wine
  EXPECT_EQ(Field("Version"), RAVELKO_VERSION);
  EXPECT_EQ(Field("Package"), "ravelko");
}

// The package's version is the project's: the changelog's first entry and CMake's agree.
TEST(PackageSources, ChangelogVersionIsTheProjectVersion) {
  const std::string changelog = Slurp(fs::path(RAVELKO_SOURCE_DIR) / "debian" / "changelog");
  // The closing bracket is part of the match: with version 1.2, an entry for 1.2.1 does not pass.
  EXPECT_TRUE(changelog.starts_with("ravelko (" RAVELKO_VERSION ") ")) << changelog.substr(0, 80);
}

TEST_F(Package, LintianFindsNoErrors) {
  const CommandResult result =
      RunCommand({"lintian", "--fail-on", "error", "--display-level", ">=warning", PackageFile().string()});
  // Warnings do not fail the case, so they are printed even when it passes.
  std::cout << "lintian says:\n" << result.output << std::endl;
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) EXPECT_FALSE(line.starts_with("E: ")) << line;
}

// As installed, the metadata finds its desktop entry and icon.
TEST_F(Package, InstalledMetadataValidatesWithItsEntryAndIcon) {
  const CommandResult result = RunCommand({"appstreamcli", "validate-tree", "--no-net", root_.str()});
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST_F(Package, PackagedProgramsRunAndTellTheirVersion) {
  // Runs from the unpacked folder, so the shared libraries it links come from this machine.
  const CommandResult ravelko = RunCommand({Installed("usr/bin/ravelko").string(), "--version"});
  EXPECT_EQ(ravelko.exitCode, 0);
  EXPECT_EQ(ravelko.output, "ravelko " RAVELKO_VERSION "\n");
  const CommandResult scan = RunCommand({Installed("usr/bin/ravelko-scan").string(), "--version"});
  EXPECT_EQ(scan.exitCode, 0);
  EXPECT_EQ(scan.output, "ravelko-scan " RAVELKO_VERSION "\n");
}

}  // namespace
}  // namespace ravelko
