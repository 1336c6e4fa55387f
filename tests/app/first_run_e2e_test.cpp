// The installed program's first run: no log folder stored and no list beside the program, so the
// user's Wine prefixes are searched for Bolvane's list; the newest is taken, its prefix kept in
// ravelko.ini and used by the next start without WINEPREFIX, which still wins when set.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/places/profile.h"
#include "tests/app/program_runner.h"
#include "tests/app/xvfb_server.h"
#include "tests/support/wait_until.h"
#include "tests/support/wine_prefix_layout.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ravelko::testing::LayOutWinePrefix;
using ravelko::testing::ProgramRun;
using ravelko::testing::ProgramSandbox;
using ravelko::testing::ReadText;
using ravelko::testing::XvfbServer;

constexpr char kProgramBinary[] = RAVELKO_PROGRAM;

class FirstRunTest : public ::testing::Test {
 protected:
  FirstRunTest() : box_(kProgramBinary) {
    box_.env()["LSAN_OPTIONS"] =
        "print_suppressions=0:suppressions=" RAVELKO_SOURCE_DIR "/tests/third_party_leaks.supp";
    box_.env().erase("WINEPREFIX");
    home_ = box_.env()["HOME"];
    // Two prefixes, each with Bolvane and a list naming its own send-text: ~/.wine's older.
    LayOutWinePrefix(home_ / ".wine", box_.dir().path() / "docs1");
    LayOutWinePrefix(Winetricks(), box_.dir().path() / "docs2");
    WriteList(home_ / ".wine", "OLD.STX", 3600);
    WriteList(Winetricks(), "NEW.STX", 60);
    // The recording editor, named by its host path: what it is started on is the file opened.
    record_ = box_.dir().path() / "record.txt";
    const fs::path editor =
        box_.dir().Write("bin/record.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record_.string() + "'\n");
    fs::permissions(editor, fs::perms::owner_all);
    std::ofstream(box_.settingsFile(), std::ios::binary)
        << "[Ravelko]\r\nEditor=" << editor.string() << "\r\n";
  }

  fs::path Winetricks() const { return home_ / ".local/share/wineprefixes/bolvane"; }

  // C:\Program Files\Bolvane\LOG\todolst2.dat naming C:\SEND\<name>, which exists; written
  // `secondsAgo` seconds ago.
  static void WriteList(const fs::path& prefix, const std::string& name, int secondsAgo) {
    const fs::path log = prefix / "drive_c/Program Files/Bolvane/LOG";
    fs::create_directories(log);
    fs::create_directories(prefix / "drive_c/SEND");
    std::ofstream(prefix / "drive_c/SEND" / name) << "send";
    std::ofstream(log / "todolst2.dat", std::ios::binary) << "\x01 C:\\SEND\\"s + name + "\0"s;
    fs::last_write_time(log / "todolst2.dat",
                        fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
  }

  std::optional<std::string> Setting(const char* key) const {
    return ReadProfileString(box_.settingsFile().string(), "Ravelko", key);
  }

  // The files the editor was started on, once `count` are recorded (or 30 s have passed).
  std::vector<std::string> Opened(std::size_t count) const {
    std::vector<std::string> lines;
    ravelko::testing::WaitUntil(
        [&] {
          lines.clear();
          std::string text = ReadText(record_);
          for (std::size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(text.substr(start, nl - start));
          return lines.size() >= count;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(10));
    return lines;
  }

  ProgramSandbox box_;
  fs::path home_;
  fs::path record_;
};

TEST_F(FirstRunTest, HeadlessTakesTheNewestListKeepsItsPrefixAndTheNextStartUsesItUnlessWineprefixIsSet) {
  ProgramRun first = box_.Start({"/a"});
  ASSERT_EQ(first.Wait(), 0) << first.Stderr();
  std::vector<std::string> opened = Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(fs::equivalent(opened[0], Winetricks() / "drive_c/SEND/NEW.STX")) << opened[0];
  EXPECT_EQ(Setting("Bolvane"), "c:\\program files\\bolvane\\log");
  EXPECT_EQ(Setting("WinePrefix"), Winetricks().string());

  // Without WINEPREFIX the kept prefix is used: C: is its drive, not ~/.wine's.
  fs::remove(record_);
  ProgramRun second = box_.Start({"/a"});
  ASSERT_EQ(second.Wait(), 0) << second.Stderr();
  opened = Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(fs::equivalent(opened[0], Winetricks() / "drive_c/SEND/NEW.STX")) << opened[0];

  // WINEPREFIX still wins, and the kept prefix stays as it was.
  fs::remove(record_);
  box_.env()["WINEPREFIX"] = (home_ / ".wine").string();
  ProgramRun third = box_.Start({"/a"});
  ASSERT_EQ(third.Wait(), 0) << third.Stderr();
  opened = Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(fs::equivalent(opened[0], home_ / ".wine/drive_c/SEND/OLD.STX")) << opened[0];
  EXPECT_EQ(Setting("WinePrefix"), Winetricks().string());
}

TEST_F(FirstRunTest, AListBesideTheProgramIsTakenAsBeforeAndNothingIsSearched) {
  box_.dir().Write("prog/TODOLST2.DAT", "no send-text in it");
  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  std::string programDos = "z:" + box_.programDir().string();
  std::replace(programDos.begin(), programDos.end(), '/', '\\');
  std::transform(programDos.begin(), programDos.end(), programDos.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  EXPECT_EQ(Setting("Bolvane"), programDos);
  EXPECT_EQ(Setting("WinePrefix"), std::nullopt);
}

TEST_F(FirstRunTest, NothingFoundNamesThePrefixInTheErrorAndKeepsNone) {
  fs::remove(home_ / ".wine/drive_c/Program Files/Bolvane/LOG/todolst2.dat");
  fs::remove(Winetricks() / "drive_c/Program Files/Bolvane/LOG/todolst2.dat");
  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 1);
  EXPECT_NE(run.Stderr().find("todolst2.dat: ファイルが見つかりません (Wine プレフィックス: " +
                              (home_ / ".wine").string() + ")。"),
            std::string::npos)
      << run.Stderr();
  EXPECT_EQ(Setting("WinePrefix"), std::nullopt);
}

TEST_F(FirstRunTest, TheWindowShowsTheFoundFolderOpensTheFileAndKeepsThePrefix) {
  if (!XvfbServer::Available()) GTEST_SKIP() << XvfbServer::kProgram << " is not installed";
  XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  box_.env()["DISPLAY"] = server.display();
  ProgramRun run = box_.Start({"/a"});
  ASSERT_EQ(run.Wait(), 0) << run.Stderr();
  const std::vector<std::string> opened = Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(fs::equivalent(opened[0], Winetricks() / "drive_c/SEND/NEW.STX")) << opened[0];
  // The close writes what the window's log folder box held, in lower case.
  EXPECT_EQ(Setting("Bolvane"), "c:\\program files\\bolvane\\log");
  EXPECT_EQ(Setting("WinePrefix"), Winetricks().string());
}

}  // namespace
}  // namespace ravelko
