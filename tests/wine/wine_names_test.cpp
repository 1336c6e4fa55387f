// DOS names, letter case and ravelko.ini measured against Debian's Wine itself, in the prefix the
// Wine tests share: tiny Windows programs built here with MinGW-w64 ask Wine's own services
// (FindFirstFileA, CharUpperBuffW, GetPrivateProfileStringA) under code page 932, winepath names
// the host file Wine found, and the answers are compared with the real ravelko-scan and our own
// profile reader, name by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/cp932_convert.h"
#include "platform/places/profile.h"
#include "platform/programs/japanese_locale.h"
#include "platform/programs/program_search.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "text/cp932_bytes.h"
#include "text/wide_case.h"

namespace ravelko {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

constexpr char kSharedFolder[] = RAVELKO_WINE_TEST_FOLDER;

// NAMES OUT: for each line of NAMES (code page 932), "1" when FindFirstFileA finds an ordinary file
// of that name (not a folder, not hidden, not a system file), as the old run time's existence test
// counts one, "d" when what it finds opens as a character device (NUL, COM1...); else "0".
constexpr char kExistenceProbe[] = R"(#include <windows.h>
#include <stdio.h>
#include <string.h>
int main(int argc, char** argv) {
  char line[1024];
  FILE* in = fopen(argv[1], "rb");
  FILE* out = fopen(argv[2], "wb");
  if (!in || !out) return 1;
  while (fgets(line, sizeof line, in)) {
    line[strcspn(line, "\r\n")] = 0;
    WIN32_FIND_DATAA data;
    HANDLE found = FindFirstFileA(line, &data);
    int ordinary = found != INVALID_HANDLE_VALUE &&
        !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    if (found != INVALID_HANDLE_VALUE) FindClose(found);
    int device = 0;
    if (ordinary) {
      HANDLE file = CreateFileA(line, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
      device = file != INVALID_HANDLE_VALUE && GetFileType(file) == FILE_TYPE_CHAR;
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      /* A device that does not open here (CON without a console, LPT9) is still found by its bare
         name, without the extension asked for. */
      const char* last = strrchr(line, '\\');
      if (!strchr(data.cFileName, '.') && strchr(last ? last : line, '.')) device = 1;
    }
    fprintf(out, device ? "d\n" : "%d\n", ordinary);
  }
  fclose(out);
  return 0;
}
)";

// OUT: "XXXX UUUU LLLL" for every UTF-16 code unit whose upper or lower case differs from it.
constexpr char kCaseProbe[] = R"(#include <windows.h>
#include <stdio.h>
int main(int argc, char** argv) {
  FILE* out = fopen(argv[1], "wb");
  if (!out) return 1;
  for (unsigned c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    WCHAR u = (WCHAR)c, l = (WCHAR)c;
    CharUpperBuffW(&u, 1);
    CharLowerBuffW(&l, 1);
    if (u != c || l != c) fprintf(out, "%04X %04X %04X\n", c, u, l);
  }
  fclose(out);
  return 0;
}
)";

// JOBS OUT: each line of JOBS is "FILE<TAB>SECTION<TAB>KEY"; each answer is the value
// GetPrivateProfileStringA gives, in hex, or "missing".
constexpr char kProfileProbe[] = R"(#include <windows.h>
#include <stdio.h>
#include <string.h>
int main(int argc, char** argv) {
  char line[2048], value[1024];
  FILE* in = fopen(argv[1], "rb");
  FILE* out = fopen(argv[2], "wb");
  if (!in || !out) return 1;
  while (fgets(line, sizeof line, in)) {
    line[strcspn(line, "\r\n")] = 0;
    char* section = strchr(line, '\t');
    if (!section) return 1;
    *section++ = 0;
    char* key = strchr(section, '\t');
    if (!key) return 1;
    *key++ = 0;
    DWORD n = GetPrivateProfileStringA(section, key, "\x01", value, sizeof value, line);
    if (n == 1 && value[0] == '\x01') {
      fprintf(out, "missing\n");
      continue;
    }
    for (DWORD i = 0; i < n; ++i) fprintf(out, "%02x", (unsigned char)value[i]);
    fprintf(out, "\n");
  }
  fclose(out);
  return 0;
}
)";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

class WineNames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FindOnPath("wine") || !FindOnPath("winepath"))
      GTEST_SKIP() << "wine is not installed (scripts/install-deps.sh installs it)";
    if (!FindOnPath("x86_64-w64-mingw32-gcc"))
      GTEST_SKIP() << "gcc-mingw-w64-x86-64 is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(fs::exists(prefix_ / "drive_c/windows"))
        << "the shared prefix was not made by wineboot: see the wine_prefix_setup test";
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    ASSERT_TRUE(fs::create_directories(Folder()));
    // Windows programs run in Japanese (code page 932), as a Windows editor is started.
    const PlannedWineLocale planned = PlanWineLocale();
    const StartCommand planLocale{{}, planned.variables};
    const StartCommand command =
        planned.buildIn.empty() ? planLocale : WithJapaneseLocaleBuilt(planLocale, planned.buildIn);
    for (const auto& [name, value] : command.environment)
      locale_.push_back(std::make_unique<testing::ScopedEnv>(name, value));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Folder(), ec);
  }

  fs::path Folder() const { return prefix_ / "drive_c" / kFolder; }

  fs::path BuildProbe(const std::string& name, const char* source) const {
    const fs::path c = Folder() / (name + ".c");
    std::ofstream(c) << source;
    const fs::path exe = Folder() / (name + ".exe");
    const testing::CommandResult built =
        testing::RunCommand({"x86_64-w64-mingw32-gcc", "-O2", "-o", exe.string(), c.string()});
    EXPECT_EQ(built.exitCode, 0) << built.output;
    return exe;
  }

  // Runs a probe under Wine with its arguments; true when it ended with 0.
  bool RunProbe(const fs::path& exe, const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"wine", exe.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const testing::CommandResult run = testing::RunCommand(argv);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.exitCode == 0;
  }

  // winepath's answers, one per name (UTF-8 in and out), in one run.
  std::vector<std::string> WinePath(const char* option, const std::vector<std::string>& utf8Names) const {
    std::vector<std::string> argv = {"winepath", option};
    argv.insert(argv.end(), utf8Names.begin(), utf8Names.end());
    return Lines(testing::RunCommand(argv).output);
  }

  static constexpr char kFolder[] = "names";
  const fs::path prefix_ = fs::path(kSharedFolder) / "prefix";
  testing::TempDir home_;
  testing::ScopedEnv homeVariable_{"HOME", home_.str()};
  testing::ScopedEnv winePrefix_{"WINEPREFIX", prefix_.string()};
  testing::ScopedEnv wineDebug_{"WINEDEBUG", "-all"};
  testing::ScopedEnv loader_{"WINELOADER", std::nullopt};
  testing::ScopedEnv cacheHome_{"XDG_CACHE_HOME", (fs::path(kSharedFolder) / "cache").string()};
  std::vector<std::unique_ptr<testing::ScopedEnv>> locale_;
};

// Our case table against Wine's, for every code unit outside the surrogates.
TEST_F(WineNames, LetterCaseIsWines) {
  const fs::path exe = BuildProbe("case", kCaseProbe);
  const fs::path out = Folder() / "case.out";
  ASSERT_TRUE(RunProbe(exe, {(Folder() / "case.out").string()}));
  std::map<unsigned, std::pair<unsigned, unsigned>> wine;
  for (const std::string& line : Lines(Slurp(out))) {
    unsigned c = 0, u = 0, l = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%x %x %x", &c, &u, &l), 3) << line;
    wine[c] = {u, l};
  }
  ASSERT_GT(wine.size(), 1000u) << "the probe listed too few letters";
  int differences = 0;
  for (unsigned c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const auto it = wine.find(c);
    const unsigned upper = it == wine.end() ? c : it->second.first;
    const unsigned lower = it == wine.end() ? c : it->second.second;
    const auto unit = static_cast<char16_t>(c);
    if (WideUpper(unit) != upper || WideLower(unit) != lower) {
      if (++differences <= 10) ADD_FAILURE() << std::hex << "U+" << c << ": Wine " << upper << "/" << lower;
    }
  }
  EXPECT_EQ(differences, 0);
}

// A tree of long, blank, kanji, case-variant, dotted and device-like names; every DOS name asked
// for (each file's long name in three letter cases, its short name as winepath gives it, and names
// written by hand) is found by ravelko-scan exactly when Wine finds an ordinary file, and the same one.
TEST_F(WineNames, DosNamesFindWhatWineFinds) {
  const std::vector<std::string> files = {
      "Program Files/Long Folder Name/notes for sending.txt",
      "Long Folder Name/a.txt",
      "a b/c d.txt",
      "abcdefghi.txt",
      "a.b.c.txt",
      "readme.html.txt",
      "x+y.txt",
      "漢字漢字/漢.txt",
      "漢字漢字漢字/長い名前のファイル.txt",
      "Log/a.txt",
      "LOG/a.txt",
      "LOG/b.txt",
      "lower.txt",
      "UPPER.TXT",
      "Mixed.Txt",
      "ＡＢＣ.txt",
      "Ωmega.txt",
      "Фаил.txt",
      "Café/x.txt",
      "naïve.txt",
      "dotdir/x.txt",
      "v/NUL.TXT",
      "v/con.txt",
      "v/COM1.TXT",
      "v/LPT9.txt",
      "v/COM0.TXT",
      ".hidden.txt",
      "sub/.hidden/x.txt",
  };
  for (const std::string& file : files) {
    const fs::path path = Folder() / file;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "send text\r\n";
  }
  const std::string root = "C:\\"s + kFolder + "\\";
  std::vector<std::string> asked;  // UTF-8 DOS names
  std::vector<std::string> longNames;
  for (std::string file : files) {
    std::replace(file.begin(), file.end(), '/', '\\');
    longNames.push_back(root + file);
  }
  for (const std::string& name : longNames) {
    if (!cp932::FromUtf8Strict(name)) continue;  // code page 932 cannot spell it: short names only
    asked.push_back(name);
    asked.push_back(cp932::ToUtf8(cp932::AnsiUpper(cp932::FromUtf8(name))));
    asked.push_back(cp932::ToUtf8(cp932::AnsiLower(cp932::FromUtf8(name))));
  }
  // A device's "short name" is the device itself, without the extension the list needs.
  for (const std::string& shortName : WinePath("-s", longNames))
    if (shortName.size() > 4 && cp932::AsciiUpper(shortName.substr(shortName.size() - 4)) == ".TXT")
      asked.push_back(shortName);
  for (const char* name :
       {"dotdir.\\x.txt", "dotdir. .\\X.TXT", "DOTDIR  \\x.txt", "dotdir..\\x.txt", "ａｂｃ.TXT", "ωMEGA.TXT",
        "фАИЛ.TXT", "prog~fbu\\long~zat\\note~efn.txt", "Log\\b.txt", "v\\nul.txt", "v\\CON .TXT",
        "v\\com1.txt", "PROG~FBX\\LONG~ZAT\\NOTE~EFN.TXT", "sub\\.hidden\\x.txt", "漢字漢字\\漢.TXT"})
    asked.push_back(root + name);

  // Wine's answers: whether an ordinary file is found, and which host file that is.
  std::string namesFile;
  for (const std::string& name : asked) namesFile += cp932::FromUtf8(name) + "\r\n";
  std::ofstream(Folder() / "names.in", std::ios::binary) << namesFile;
  const fs::path probe = BuildProbe("exists", kExistenceProbe);
  ASSERT_TRUE(RunProbe(probe, {(Folder() / "names.in").string(), (Folder() / "names.out").string()}));
  const std::vector<std::string> found = Lines(Slurp(Folder() / "names.out"));
  ASSERT_EQ(found.size(), asked.size());
  const std::vector<std::string> hostPaths = WinePath("-u", asked);
  ASSERT_EQ(hostPaths.size(), asked.size());

  // Ours: the real ravelko-scan over a list of the same names.
  std::string list;
  for (const std::string& name : asked) list += cp932::FromUtf8(name) + "\0"s;
  const fs::path listFile = Folder() / "todolst2.dat";
  std::ofstream(listFile, std::ios::binary) << list;
  const testing::CommandResult scan = testing::RunCommand({RAVELKO_SCAN_BINARY, listFile.string()});
  ASSERT_EQ(scan.exitCode, 0) << scan.output;
  const std::vector<std::string> ours = Lines(scan.output);
  ASSERT_EQ(ours.size(), asked.size()) << scan.output;

  // The differences that stay, each for its reason:
  // - a device (Wine's search reports NUL.TXT, CON .TXT, COM1.TXT as found, and opening it opens
  //   the device): no editor is started on a device, so ravelko-scan finds no file;
  // - a folder spelt in neither of two case variants the host has (log beside Log and LOG): Wine
  //   takes whichever its folder listing gives first, we take the smallest name, every time.
  const auto ambiguous = [](const std::string& name) {
    return name.find("\\log\\") != std::string::npos || name.find("\\NAMES\\LOG\\") != std::string::npos;
  };
  int agreed = 0;
  int devices = 0;
  int ambiguousNames = 0;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const std::string line = ours[i];
    std::string mine = line.substr(line.rfind('\t') + 1);
    if (mine != "-") mine = fs::weakly_canonical(mine).string();
    if (found[i] == "d") {
      ++devices;
      EXPECT_EQ(mine, "-") << asked[i] << " is a device";
      continue;
    }
    if (ambiguous(asked[i])) {
      ++ambiguousNames;
      continue;
    }
    const std::string wine = found[i] == "1" ? fs::weakly_canonical(hostPaths[i]).string() : "-";
    if (mine == wine)
      ++agreed;
    else
      ADD_FAILURE() << asked[i] << ": Wine " << wine << ", ravelko-scan " << mine;
  }
  std::printf("%d of %zu DOS names found as Wine finds them; %d devices, %d spelt between two folders\n",
              agreed, asked.size(), devices, ambiguousNames);
}

// Profile texts as Wine's GetPrivateProfileStringA reads them under code page 932, against ours.
TEST_F(WineNames, ProfileTextsReadAsWineReadsThem) {
  const std::vector<std::string> texts = {
      "[Ravelko]\r\nFontSize=12\r\n",
      "\xEF\xBB\xBF[Ravelko]\r\nFontSize=12\r\nEditor=表.exe\r\n",
      "\xEF\xBB\xBF\r\n[Ravelko]\r\nFontSize=12\r\n",
      "\xEF\xBB\xBF\xEF\xBB\xBF[Ravelko]\r\nFontSize=12\r\n",
      "[Ravelko]\r\nFontSize=12\x1a\r\n",
      "[Ravelko]\r\nFontSize=12\r\n\x1a",
      "[Ravelko]\r\nFontSize=\x1a\r\n",
      "[Ravelko]\r\nFontSize=1\x1a"
      "2\r\n",
      "[Ravelko]\r\nFontSize=\x0b 12 \x0c\r\n",
      "[Ravelko]\r\n\x0b"
      "FontSize\x0c=12\r\n",
      "[Ravelko]\r\nFontSize=12\r\r\n",
      "[Ravelko\r\nFontSize=12\r\n",
      "[Ravelko \r\nFontSize=12\r\n",
      "[Ravelko]\r\n[Other\r\nFontSize=12\r\n",
      "[Ravelko]x\r\nFontSize=12\r\n",
      " \x0b[\x1aRavelko\x1a]\r\nFontSize=12\r\n",
      "[ravelko]\r\nfontsize=12\r\n",
      "[Ravelko]\r\nFontSize=\"12\"\r\nEditor='a b'\r\n",
      "[Ravelko]\r\nFontSize=\"12\r\n",
      "[Ravelko]\r\nFontSize=1\r\nFontSize=2\r\n",
      "[Ravelko]\r\nFontSize=1\r\n[Ravelko]\r\nFontSize=2\r\n",
      "[Ravelko]\r\n;FontSize=1\r\nFontSize = 12 \r\n",
      "[Ravelko]\rFontSize=12\rEditor=vi\r",
      "[Ravelko]\nFontSize=12\nEditor=\x95\x5c\x8e\xa6.exe\n",
      "[Ravelko]\r\nEditor=\x81\x40vi\x81\x40\r\n",
      "[Ravelko]\r\nFontSize=12\0x\r\nEditor=a\tb\t\r\n"s,
  };
  const std::vector<std::string> keys = {"FontSize", "Editor"};
  std::string jobs;
  struct Asked {
    fs::path file;
    std::string key;
  };
  std::vector<Asked> asked;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string name = "p" + std::to_string(i) + ".ini";
    std::ofstream(Folder() / name, std::ios::binary) << texts[i];
    for (const std::string& key : keys) {
      jobs += "C:\\"s + kFolder + "\\" + name + "\tRavelko\t" + key + "\r\n";
      asked.push_back({Folder() / name, key});
    }
  }
  std::ofstream(Folder() / "jobs.in", std::ios::binary) << jobs;
  const fs::path probe = BuildProbe("profile", kProfileProbe);
  ASSERT_TRUE(RunProbe(probe, {(Folder() / "jobs.in").string(), (Folder() / "jobs.out").string()}));
  const std::vector<std::string> wine = Lines(Slurp(Folder() / "jobs.out"));
  ASSERT_EQ(wine.size(), asked.size());
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const auto value = ReadProfileString(asked[i].file.string(), "Ravelko", asked[i].key);
    EXPECT_EQ(value ? Hex(*value) : "missing", wine[i])
        << asked[i].file.filename().string() << " " << asked[i].key << ": " << Hex(Slurp(asked[i].file));
  }
}

}  // namespace
}  // namespace ravelko
