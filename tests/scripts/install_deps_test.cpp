// What the scripts install, with apt-get, sudo and the dpkg tools stood in for by scripts that
// record their calls: each job asks apt for what it needs, and for nothing when that is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace ravelko {
namespace {

namespace fs = std::filesystem;
using testing::RunCommand;
using testing::TempDir;

constexpr const char* kSourceDir = RAVELKO_SOURCE_DIR;

// A folder of stand-ins: apt-get records each call's arguments as one line of apt.log (and makes a
// clang-format that passes every file when asked to install it); sudo runs its command; dpkg-query
// finds installed only the packages of `installed`; dpkg-checkbuilddeps says the Build-Depends are
// met or not; clang has version 16; dpkg-buildpackage leaves two empty packages beside the tree.
class StandIns {
 public:
  StandIns(const std::vector<std::string>& installed, bool buildDependsMet) {
    std::string list;
    for (const std::string& package : installed) list += package + "\n";
    dir_.Write("installed", list);
    Script("apt-get", "printf '%s\\n' \"$*\" >> '" + Log().string() +
                          "'\n"
                          "case \" $* \" in *\" install \"*\" clang-format \"*) "
                          "printf '#!/bin/sh\\nexit 0\\n' > '" +
                          (bin() / "clang-format").string() + "'; chmod +x '" +
                          (bin() / "clang-format").string() + "';; esac\n");
    Script("sudo", "exec \"$@\"\n");
    Script("dpkg-query", "for last; do :; done\ngrep -qx \"$last\" '" + (dir_.path() / "installed").string() +
                             "' || exit 1\nprintf 'install ok installed'\n");
    Script("dpkg-checkbuilddeps",
           buildDependsMet ? "exit 0\n" : "echo 'Unmet build dependencies: cmake' >&2; exit 1\n");
    Script("clang", "echo 'Debian clang version 16.0.6'\n");
    Script("dpkg-buildpackage", "touch ../ravelko_0_amd64.deb ../ravelko-dbgsym_0_amd64.deb\n");
  }

  fs::path bin() const { return dir_.path() / "bin"; }
  fs::path Log() const { return dir_.path() / "apt.log"; }
  const TempDir& dir() const { return dir_; }

  // The calls apt-get got, one line each.
  std::vector<std::string> AptCalls() const {
    std::vector<std::string> calls;
    std::ifstream in(Log());
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
  }

  // Links the system's `program` into the folder, for a PATH of this folder alone.
  void Link(const std::string& program) const {
    for (const char* folder : {"/usr/bin/", "/bin/"}) {
      if (fs::exists(std::string(folder) + program)) {
        fs::create_symlink(std::string(folder) + program, bin() / program);
        return;
      }
    }
    ADD_FAILURE() << program << " is not installed";
  }

 private:
  void Script(const std::string& name, const std::string& body) const {
    const fs::path path = dir_.Write(fs::path("bin") / name, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
  }

  TempDir dir_;
};

std::string Script(const char* name) {
  return std::string(kSourceDir) + "/scripts/" + name;
}

struct InstallCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> installed;
  bool buildDependsMet;
  std::vector<std::string> expectedCalls;
};

TEST(InstallDeps, EachJobAsksForWhatItNeedsAndNoMore) {
  const std::string buildDep = std::string("build-dep -y -q --no-install-recommends ") + kSourceDir + "/";
  const InstallCase cases[] = {
      {"one package, missing",
       {"clang-format"},
       {},
       true,
       {"update -q", "install -y -q --no-install-recommends clang-format"}},
      {"one package, there", {"clang-format"}, {"clang-format"}, true, {}},
      {"two packages, one there",
       {"clang-format", "jq"},
       {"jq"},
       true,
       {"update -q", "install -y -q --no-install-recommends clang-format"}},
      {"Build-Depends missing", {"--build-depends"}, {"build-essential"}, false, {"update -q", buildDep}},
      {"Build-Depends and build-essential missing",
       {"--build-depends"},
       {},
       false,
       {"update -q", "install -y -q --no-install-recommends build-essential", buildDep}},
      {"Build-Depends there", {"--build-depends"}, {"build-essential"}, true, {}},
  };
  for (const InstallCase& c : cases) {
    SCOPED_TRACE(c.name);
    const StandIns standIns(c.installed, c.buildDependsMet);
    std::vector<std::string> argv = {"env", "PATH=" + standIns.bin().string() + ":/usr/bin:/bin", "bash",
                                     Script("install-deps.sh")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto result = RunCommand(argv);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(standIns.AptCalls(), c.expectedCalls);
  }
}

TEST(InstallDeps, WithoutArgumentsEverythingTheBuildTheTestsAndTheProgramNeed) {
  const StandIns standIns({}, true);
  const auto result = RunCommand(
      {"env", "PATH=" + standIns.bin().string() + ":/usr/bin:/bin", "bash", Script("install-deps.sh")});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const std::vector<std::string> calls = standIns.AptCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "update -q");
  for (const char* package : {" cmake ", " googletest ", " qt6-base-dev ", " wine ", " xvfb ",
                              " clang-format ", " debhelper ", " lintian "})
    EXPECT_NE((calls[1] + " ").find(package), std::string::npos) << package << " in " << calls[1];
  EXPECT_EQ(calls[2], "install -y -q --no-install-recommends libclang-rt-16-dev");
}

TEST(InstallDeps, BuildingThePackageInstallsItsBuildDependsOnly) {
  const StandIns standIns({"build-essential"}, false);
  const fs::path out = standIns.dir().path() / "out";
  const auto result =
      RunCommand({"env", "PATH=" + standIns.bin().string() + ":/usr/bin:/bin",
                  "TMPDIR=" + standIns.dir().str(), "bash", Script("build-deb.sh"), out.string()});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(standIns.AptCalls(),
            (std::vector<std::string>{
                "update -q",
                std::string("build-dep -y -q --no-install-recommends ") + kSourceDir + "/",
            }));
  EXPECT_TRUE(fs::exists(out / "ravelko_0_amd64.deb"));
}

TEST(InstallDeps, TheFormatCheckInstallsClangFormatOnlyAndOnlyWhenMissing) {
  // A PATH of the stand-ins and the few programs the scripts use: no clang-format on it.
  const StandIns standIns({}, true);
  for (const char* program : {"bash", "git", "sort", "dirname", "id", "grep", "chmod"})
    standIns.Link(program);
  const std::vector<std::string> argv = {"env", "PATH=" + standIns.bin().string(), "bash",
                                         Script("check-format.sh")};
  const auto first = RunCommand(argv);
  EXPECT_EQ(first.exitCode, 0) << first.output;
  EXPECT_NE(first.output.find("files formatted as .clang-format says"), std::string::npos) << first.output;
  const std::vector<std::string> installed = {"update -q",
                                              "install -y -q --no-install-recommends clang-format"};
  EXPECT_EQ(standIns.AptCalls(), installed);
  // With clang-format there, nothing more.
  const auto second = RunCommand(argv);
  EXPECT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(standIns.AptCalls(), installed);
}

}  // namespace
}  // namespace ravelko
