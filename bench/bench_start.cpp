// Editor start benchmarks. The ratios are measured within one run, as medians of repetitions, and
// printed with their goals:
//   1,000 starts of /bin/true with a 64 MiB list resident / the same with a 1 KiB list  at most 1.2
//   a call-up of 200 files / 200 bare posix_spawn starts of the same program, both with
//   64 MiB resident                                                                       at most 1.1
// The first shows that a start does not copy the process (its cost does not grow with the memory
// the program holds); the second what a call-up costs beyond the plainest start the system has.
// A third ratio, against 200 starts that each get a session of their own and nothing else, shows
// how much of that is the session: where the kernel makes each session a scheduling group of its
// own (autogroups), a started editor is no longer scheduled as part of us, and we wait for the
// processor behind its start more often.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "callup/call_up.h"
#include "callup/host/host_call_up_services.h"
#include "platform/names/dos_names.h"
#include "platform/programs/program_start.h"

namespace {

namespace fs = std::filesystem;

constexpr char kProgram[] = "/bin/true";

// 1,000 starts while `residentBytes` of list data are held (and touched) by the process.
void StartsWithResident(benchmark::State& state, std::size_t residentBytes) {
  std::vector<unsigned char> list(residentBytes, 'x');
  benchmark::DoNotOptimize(list.data());
  const ravelko::StartCommand command = ravelko::NativeStartCommand(kProgram, {}, "/dev/null");
  const ravelko::DetachedSpawner spawner;
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      if (!spawner.Spawn(command).ok()) state.SkipWithError("/bin/true did not start");
    }
  }
  benchmark::ClobberMemory();
}

void BM_Starts1000With64MiB(benchmark::State& state) {
  StartsWithResident(state, 64u * 1024u * 1024u);
}
void BM_Starts1000With1KiB(benchmark::State& state) {
  StartsWithResident(state, 1024u);
}

// A drive C: with 200 send-text files and a list naming each.
struct CallUpFixture {
  fs::path root;
  std::unique_ptr<ravelko::DriveMap> map;
  std::vector<std::string> hostFiles;

  CallUpFixture() {
    std::string pattern = (fs::temp_directory_path() / "ravelko-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    fs::create_directories(root / "dosdevices");
    fs::create_directories(root / "c" / "send");
    fs::create_directories(root / "c" / "log");
    fs::create_directory_symlink(root / "c", root / "dosdevices" / "c:");
    std::string list;
    for (int k = 0; k < 200; ++k) {
      const std::string name = "F" + std::to_string(k) + ".TXT";
      const fs::path file = root / "c" / "send" / name;
      std::ofstream(file) << "text";
      hostFiles.push_back(file.string());
      list += "C:\\SEND\\" + name + '\0' + "record padding ";
    }
    std::ofstream(root / "c" / "log" / "todolst2.dat", std::ios::binary) << list;
    map = std::make_unique<ravelko::DriveMap>((root / "dosdevices").string());
  }
  ~CallUpFixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

CallUpFixture& Fixture() {
  static CallUpFixture fixture;
  return fixture;
}

// 64 MiB of list data held and touched, as a process holding a large list has them.
std::vector<unsigned char> Resident64MiB() {
  std::vector<unsigned char> resident(64u * 1024u * 1024u, 'x');
  benchmark::DoNotOptimize(resident.data());
  return resident;
}

void BM_CallUp200Files(benchmark::State& state) {
  CallUpFixture& f = Fixture();
  const std::vector<unsigned char> resident = Resident64MiB();
  for (auto _ : state) {
    ravelko::HostCallUpServices services(*f.map);
    const ravelko::CallUpReport report = ravelko::CallUp("C:\\LOG", kProgram, false, services);
    if (report.started != 200) state.SkipWithError("the call-up did not start 200 editors");
  }
}

// 200 starts of the same program with the same arguments as the call-up's, the children reaped
// after the timed part. With `attributes` null they are as plain as the system has them:
// posix_spawn with no file actions and no attributes, nothing detached.
void SpawnPlain200(benchmark::State& state, const posix_spawnattr_t* attributes) {
  CallUpFixture& f = Fixture();
  const std::vector<unsigned char> resident = Resident64MiB();
  std::vector<std::vector<char*>> argvs;
  for (std::string& file : f.hostFiles) argvs.push_back({const_cast<char*>(kProgram), file.data(), nullptr});
  std::vector<pid_t> children;
  children.reserve(argvs.size());
  for (auto _ : state) {
    for (std::vector<char*>& argv : argvs) {
      pid_t pid = -1;
      if (::posix_spawn(&pid, kProgram, nullptr, attributes, argv.data(), environ) != 0) {
        state.SkipWithError("/bin/true did not start");
        break;
      }
      children.push_back(pid);
    }
    state.PauseTiming();
    for (const pid_t child : children) ::waitpid(child, nullptr, 0);
    children.clear();
    state.ResumeTiming();
  }
}

void BM_BareSpawn200(benchmark::State& state) {
  SpawnPlain200(state, nullptr);
}

// The same with a session of its own and nothing else: what the kernel asks for a new session
// alone (with scheduler autogroups on, each session is a scheduling group of its own).
void BM_SessionSpawn200(benchmark::State& state) {
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  SpawnPlain200(state, &attributes);
  ::posix_spawnattr_destroy(&attributes);
}

BENCHMARK(BM_Starts1000With64MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15);
BENCHMARK(BM_Starts1000With1KiB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15);
BENCHMARK(BM_CallUp200Files)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(15);
BENCHMARK(BM_BareSpawn200)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(15);
BENCHMARK(BM_SessionSpawn200)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(15);

}  // namespace

int main(int argc, char** argv) {
  ravelko::bench::RatioReporter reporter;
  if (!ravelko::bench::RunBenchmarks(&argc, argv, reporter)) return 1;
  bool met = true;
  met &= reporter.Ratio("starts 64MiB/1KiB", "BM_Starts1000With64MiB", "BM_Starts1000With1KiB", true, 1.2);
  met &= reporter.Ratio("callup/bare spawns", "BM_CallUp200Files", "BM_BareSpawn200", true, 1.1);
  // Not a goal of its own: how much of the call-up's cost is the session that detaches an editor.
  reporter.Figure("callup/session-only spawns", "BM_CallUp200Files", "BM_SessionSpawn200");
  std::printf("%s\n", met ? "all goals met" : "some goals missed");
  return 0;
}
