// The desktop entry and the AppStream metadata as the tree holds them, checked by Debian's own
// validators (desktop-file-utils, appstream).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using ravelko::testing::CommandResult;
using ravelko::testing::RunCommand;
using ravelko::testing::Slurp;

const fs::path kAssets = fs::path(RAVELKO_SOURCE_DIR) / "assets";
const fs::path kMetainfo = kAssets / "org.example.Ravelko.metainfo.xml";

TEST(DesktopEntry, PassesDesktopFileValidate) {
  const CommandResult result = RunCommand({"desktop-file-validate", (kAssets / "ravelko.desktop").string()});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "");
}

TEST(AppStreamMetadata, PassesAppstreamcliValidate) {
  const CommandResult result = RunCommand({"appstreamcli", "validate", "--no-net", kMetainfo.string()});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output.find("W:"), std::string::npos) << result.output;
}

// The metadata names what the tree installs: the desktop entry, this version and a screenshot.
TEST(AppStreamMetadata, NamesTheDesktopEntryTheVersionAndAScreenshot) {
  const std::string xml = Slurp(kMetainfo);
  EXPECT_NE(xml.find("<id>org.example.Ravelko</id>"), std::string::npos);
  EXPECT_NE(xml.find("<launchable type=\"desktop-id\">ravelko.desktop</launchable>"), std::string::npos);
  EXPECT_TRUE(fs::exists(kAssets / "ravelko.desktop"));
  EXPECT_NE(xml.find("<release version=\"" RAVELKO_VERSION "\""), std::string::npos);
  EXPECT_NE(xml.find("<screenshot type=\"default\">"), std::string::npos);
  EXPECT_NE(xml.find("/docs/window-11.png</image>"), std::string::npos);
  EXPECT_TRUE(fs::exists(fs::path(RAVELKO_SOURCE_DIR) / "docs" / "window-11.png"));
}

}  // namespace
}  // namespace ravelko
