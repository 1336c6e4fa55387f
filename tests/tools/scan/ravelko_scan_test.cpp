// The diagnostics tool, run as the built program on lists made here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/xvfb_server.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace ravelko {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// Runs the tool with these arguments and WINEPREFIX / HOME pointing at `prefix` (no shell), and the
// further variables `more`; its standard output goes to `outputFile` when one is given.
Outcome RunScan(const std::vector<std::string>& args, const fs::path& prefix, const std::string& path = "",
                const std::string& outputFile = "", const std::vector<std::string>& more = {}) {
  std::vector<std::string> argv{RAVELKO_SCAN_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp;
  for (auto& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  // Japanese UTF-8 in force: a Windows editor's planned start adds no locale to it where that loads,
  // and where it does not, none can be built with the PATH of these runs (no localedef), so the
  // planned starts are the same whichever locales the machine has generated.
  std::vector<std::string> env{"WINEPREFIX=" + prefix.string(), "HOME=" + prefix.string(),
                               "LC_ALL=ja_JP.UTF-8"};
  if (!path.empty()) env.push_back("PATH=" + path);
  // Only matters in the sanitizer build: what the system's libraries leak is not ours to mend.
  env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" RAVELKO_SOURCE_DIR
                "/tests/third_party_leaks.supp");
  env.insert(env.end(), more.begin(), more.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  EXPECT_EQ(::pipe(outPipe), 0);
  EXPECT_EQ(::pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outputFile.empty())
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  Outcome outcome;
  EXPECT_EQ(spawned, 0);
  outcome.out = ReadAll(outPipe[0]);  // the outputs are small: reading one after the other is safe
  outcome.err = ReadAll(errPipe[0]);
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class RavelkoScan : public ::testing::Test {
 protected:
  RavelkoScan() : driveC_(prefix_.MapDrive('c')) {}
  testing::TempPrefix prefix_;
  fs::path driveC_;
};

TEST_F(RavelkoScan, PrintsEachCandidateWithTheFileItNames) {
  const fs::path a = prefix_.dir().Write("drives/c/mail/a.stx", "x");
  const fs::path hyo = prefix_.dir().Write("drives/c/mail/表.txt", "x");
  const fs::path list = prefix_.dir().Write(
      "list.dat",
      "\x01\x02 C:\\MAIL\\A.STX\0 C:\\MAIL\\MISSING.TXT\0 C:\\MAIL\\\x95\x5C.TXT\0 C:\\MAIL\\A.STX\x03"s);
  const std::string expected = "12\tC:\\MAIL\\A.STX\t" + a.string() + "\n" +
                               "33\tC:\\MAIL\\MISSING.TXT\t-\n" + "49\tC:\\MAIL\\表.TXT\t" + hyo.string() +
                               "\n";
  const Outcome plain = RunScan({list.string()}, prefix_.dir().path());
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.out, expected);
  EXPECT_EQ(plain.err, "");

  const Outcome held = RunScan({"--held", list.string()}, prefix_.dir().path());
  EXPECT_EQ(held.exitCode, 0);
  EXPECT_EQ(held.out, expected + "64\tC:\\MAIL\\A.STX\t" + a.string() + "\n");
}

TEST_F(RavelkoScan, ControlBytesInAPathKeepItOnOneLine) {
  prefix_.dir().Write("drives/c/a.txt", "x");
  const fs::path list = prefix_.dir().Write("list.dat", "C:\\A.TXT\0\n\tREL.STX\0"s);
  const Outcome outcome = RunScan({list.string()}, prefix_.dir().path());
  EXPECT_EQ(outcome.exitCode, 0);
  // The existence test sees the path up to its zero byte, as the call-up does.
  EXPECT_EQ(outcome.out, "4\tC:\\A.TXT\t" + (driveC_ / "a.txt").string() + "\n" +
                             "14\tC:\\A.TXT␀␊␉REL.STX\t" + (driveC_ / "a.txt").string() + "\n");
}

// With --editor each file found gets what a call-up would start for it, or why nothing would.
TEST_F(RavelkoScan, EditorFieldShowsThePlannedStart) {
  if (!testing::XvfbServer::Available()) GTEST_SKIP() << "no X server for the Windows editor (Xvfb)";
  const testing::XvfbServer server;  // a Windows editor is planned only with a display that answers
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const fs::path a = prefix_.dir().Write("drives/c/mail/a.stx", "x");
  prefix_.dir().Write("drives/c/windows/notepad.exe", "MZ");
  const fs::path wine = prefix_.dir().Write("bin/wine", "#!/bin/sh\n");
  fs::permissions(wine, fs::perms::owner_all);
  const fs::path native = prefix_.dir().Write("drives/c/bin/ed", "#!/bin/sh\n");
  fs::permissions(native, fs::perms::owner_all);
  const fs::path list = prefix_.dir().Write("list.dat", "C:\\MAIL\\A.STX\0C:\\MAIL\\MISSING.TXT\0"s);
  const std::string bin = (prefix_.dir().path() / "bin").string();
  const std::string found = "9\tC:\\MAIL\\A.STX\t" + a.string() + "\t";
  const std::string missing = "29\tC:\\MAIL\\MISSING.TXT\t-\t- no such file\n";
  struct Case {
    std::vector<std::string> args;
    std::string path;
    std::string display;
    std::string field;
  };
  const Case cases[] = {
      {{"--editor", "notepad.exe /w"},
       bin,
       server.display(),
       "WINEPREFIX=" + prefix_.dir().str() + " " + wine.string() +
           " 'C:\\windows\\notepad.exe' /w 'C:\\MAIL\\A.STX'"},
      {{"--editor", "notepad.exe /w"}, bin, "", "- no display for a Windows program"},
      {{"--editor=NOTEPAD.EXE"},
       "/nowhere",
       server.display(),
       "- a Windows program, and no Wine to run it (install wine, or set WINELOADER)"},
      {{"--editor", "c:\\bin\\ED -s"}, bin, "", native.string() + " -s " + a.string()},
      {{"--editor", "no-such-editor"}, bin, "", "- program not found"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(list.string());
    std::vector<std::string> more;
    if (!c.display.empty()) more.push_back("DISPLAY=" + c.display);
    const Outcome outcome = RunScan(args, prefix_.dir().path(), c.path, "", more);
    EXPECT_EQ(outcome.exitCode, 0) << c.args[0];
    EXPECT_EQ(outcome.out, found + c.field + "\n" + missing) << c.args[0];
  }
}

// The tool shows the start a call-up would make and makes nothing for it: a Windows editor's plan
// names the Japanese locale that the first real start builds, and leaves the cache as it was.
TEST_F(RavelkoScan, AWindowsEditorsPlanBuildsNoLocale) {
  if (!fs::exists("/usr/share/i18n/locales/ja_JP") || !fs::exists("/usr/bin/localedef"))
    GTEST_SKIP() << "localedef or the locale sources (package locales) are missing";
  if (!testing::XvfbServer::Available()) GTEST_SKIP() << "no X server for the Windows editor (Xvfb)";
  const testing::XvfbServer server;  // a Windows editor is planned only with a display that answers
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const fs::path a = prefix_.dir().Write("drives/c/mail/a.stx", "x");
  prefix_.dir().Write("drives/c/windows/notepad.exe", "MZ");
  const fs::path wine = prefix_.dir().Write("bin/wine", "#!/bin/sh\n");
  fs::permissions(wine, fs::perms::owner_all);
  const fs::path list = prefix_.dir().Write("list.dat", "C:\\MAIL\\A.STX\0"s);
  // No Japanese locale of the system loads, whichever ones the machine has generated; localedef
  // is on PATH, so a build could be made.
  const fs::path noLocales = prefix_.dir().MakeDir("no-locales");
  const std::string path = (prefix_.dir().path() / "bin").string() + ":/usr/bin:/bin";
  const Outcome outcome = RunScan({"--editor", "notepad.exe", list.string()}, prefix_.dir().path(), path, "",
                                  {"LOCPATH=" + noLocales.string(), "DISPLAY=" + server.display()});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string cache = (prefix_.dir().path() / ".cache" / "ravelko" / "locale").string();
  const std::string head = "9\tC:\\MAIL\\A.STX\t" + a.string() + "\tWINEPREFIX=" + prefix_.dir().str() +
                           " LC_ALL=ja_JP.UTF-8 LOCPATH=" + cache + "/glibc-";
  EXPECT_EQ(outcome.out.substr(0, head.size()), head);
  EXPECT_NE(outcome.out.find(" " + wine.string() + " 'C:\\windows\\notepad.exe' 'C:\\MAIL\\A.STX'\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_FALSE(fs::exists(prefix_.dir().path() / ".cache")) << "the plan built a locale";
}

// With --editor every candidate says what a call-up does with it: the repeats, the cuts and the
// missing files are passed over, each with its reason; only the others start.
TEST_F(RavelkoScan, EditorFieldSaysWhyACallUpPassesACandidateOver) {
  const fs::path a = prefix_.dir().Write("drives/c/mail/a.stx", "x");
  const fs::path b = prefix_.dir().Write("drives/c/mail/b.txt", "x");
  prefix_.dir().Write("drives/c/ma", "x");
  const fs::path ed = prefix_.dir().Write("drives/c/bin/ed", "#!/bin/sh\n");
  fs::permissions(ed, fs::perms::owner_all);
  const fs::path list =
      prefix_.dir().Write("list.dat",
                          "C:\\MAIL\\A.STX\0C:\\MAIL\\A.STX\0C:\\MAIL\\A.STX\0B.TXT\0C:\\MA\0IL\\C.STX\0"
                          "C:\\MAIL\\GONE.TXT\0C:\\MAIL\\B.TXT\0C:\\MAIL\\A.STX\0"s);
  // Stored in lower case, as the settings file keeps it; the program word is found as the window
  // shows it.
  const Outcome outcome = RunScan({"--editor", "c:\\bin\\ed -s", list.string()}, prefix_.dir().path());
  EXPECT_EQ(outcome.exitCode, 0);
  const std::string startA = ed.string() + " -s " + a.string();
  EXPECT_EQ(outcome.out, "9\tC:\\MAIL\\A.STX\t" + a.string() + "\t" + startA + "\n" +
                             "23\tC:\\MAIL\\A.STX\t" + a.string() + "\t- same as the path before\n" +
                             "37\tC:\\MAIL\\A.STX\t" + a.string() + "\t- same as the path before\n" +
                             "43\tC:\\MAIL\\A.STX␀B.TXT\t" + a.string() + "\t- same as the path before\n" +
                             "58\tC:\\MA␀IL\\C.STX\t-\t- not a send-text name after the cut\n" +
                             "75\tC:\\MAIL\\GONE.TXT\t-\t- no such file\n" + "89\tC:\\MAIL\\B.TXT\t" +
                             b.string() + "\t" + ed.string() + " -s " + b.string() + "\n" +
                             "103\tC:\\MAIL\\A.STX\t" + a.string() + "\t" + startA + "\n");
}

// A host name with control bytes keeps its candidate on one line, in every field.
TEST_F(RavelkoScan, ControlBytesInAHostNameKeepTheLineWhole) {
  const fs::path odd = prefix_.dir().Write("drives/c/mail/a\nb\x1b]0;t\a.txt", "x");
  const fs::path ed = prefix_.dir().Write("drives/c/bin/ed", "#!/bin/sh\n");
  fs::permissions(ed, fs::perms::owner_all);
  const fs::path list = prefix_.dir().Write("list.dat", "C:\\MAIL\\A\nB\x1b]0;T\a.TXT\0"s);
  const std::string shownHost = (driveC_ / "mail").string() + "/a␊b␛]0;t␇.txt";
  const Outcome plain = RunScan({list.string()}, prefix_.dir().path());
  EXPECT_EQ(plain.out, "17\tC:\\MAIL\\A␊B␛]0;T␇.TXT\t" + shownHost + "\n");
  const Outcome planned = RunScan({"--editor", "c:\\bin\\ed", list.string()}, prefix_.dir().path());
  EXPECT_EQ(planned.out,
            "17\tC:\\MAIL\\A␊B␛]0;T␇.TXT\t" + shownHost + "\t" + ed.string() + " '" + shownHost + "'\n");
}

// A candidate cut to a name without its extension is one the call-up never starts: no file.
TEST_F(RavelkoScan, ACutToANameWithoutExtensionNamesNoFile) {
  prefix_.dir().Write("drives/c/ma", "x");
  const fs::path list = prefix_.dir().Write("list.dat", "C:\\MA\0IL\\A.STX\0"s);
  const Outcome outcome = RunScan({list.string()}, prefix_.dir().path());
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, "10\tC:\\MA␀IL\\A.STX\t-\n");
}

// Output that cannot be written is a failure, also when it is only written out at the end.
TEST_F(RavelkoScan, AnOutputThatCannotBeWrittenExitsOne) {
  std::string large;  // more output than one buffer holds
  for (int k = 0; k < 5000; ++k) large += "C:\\MAIL\\F" + std::to_string(k) + ".TXT" + '\0';
  for (const std::string& text : {"C:\\A.TXT\0"s, large}) {
    const fs::path list = prefix_.dir().Write("list.dat", text);
    const Outcome outcome = RunScan({list.string()}, prefix_.dir().path(), "", "/dev/full");
    EXPECT_EQ(outcome.exitCode, 1) << text.size();
  }
}

TEST_F(RavelkoScan, EmptyOutputForAListWithoutEntries) {
  const fs::path list = prefix_.dir().Write("list.dat", "nothing .TX here\xFF\x81");
  const Outcome outcome = RunScan({list.string()}, prefix_.dir().path());
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, "");
}

TEST_F(RavelkoScan, ReadErrorsPrintTheirTextAndExitOne) {
  const fs::path empty = prefix_.dir().Write("empty.dat", "");
  struct Case {
    std::string path;
    std::string text;
  };
  for (const Case& c : {Case{(prefix_.dir().path() / "missing.dat").string(), "ファイルが見つかりません。\n"},
                        Case{empty.string(), "ファイルの末尾以降を読み込みました。\n"},
                        Case{prefix_.dir().str(), "ファイルへのアクセスが拒否されました。\n"}}) {
    const Outcome outcome = RunScan({c.path}, prefix_.dir().path());
    EXPECT_EQ(outcome.exitCode, 1) << c.path;
    EXPECT_EQ(outcome.out, "") << c.path;
    EXPECT_EQ(outcome.err, c.text) << c.path;
  }
}

TEST_F(RavelkoScan, UsageErrorsExitTwo) {
  const fs::path list = prefix_.dir().Write("list.dat", "x");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"--held"},
                                             {"--bogus", list.string()},
                                             {list.string(), list.string()},
                                             {"-x"},
                                             {"--editor"}}) {
    const Outcome outcome = RunScan(args, prefix_.dir().path());
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("usage: ravelko-scan"), std::string::npos);
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(RavelkoScan, HelpAndVersionGoToStandardOutputAndExitZero) {
  const Outcome help = RunScan({"--help"}, prefix_.dir().path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("usage: ravelko-scan [--held] [--editor TEXT] LISTFILE\n")) << help.out;
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const Outcome version = RunScan({"--held", "--version"}, prefix_.dir().path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "ravelko-scan " RAVELKO_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace ravelko
