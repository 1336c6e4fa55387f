// exec_to_mapped RUNS PROGRAM_A [ARGS...] -- PROGRAM_B [ARGS...]: on the X display in DISPLAY
// (a private server, with no window manager), starts A and B in turn RUNS times each and takes the
// time from just before the start to the first window the program maps on the root; then the
// program is killed. Prints the median and range of each and the ratio of the medians. A program
// that maps no window within 10 s ends the measurement with status 1 before anything is timed.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds from the start to the first MapNotify on the root, or nullopt.
std::optional<double> TimeToMapped(xcb_connection_t* x, std::vector<char*>& argv) {
  const auto start = Clock::now();
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  std::optional<double> mapped;
  const auto deadline = start + std::chrono::seconds(10);
  while (!mapped && Clock::now() < deadline) {
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    ::poll(&fd, 1, 50);
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
      if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY && !mapped)
        mapped = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      std::free(event);
    }
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return mapped;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: exec_to_mapped RUNS PROGRAM_A [ARGS...] -- PROGRAM_B [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<char*> a, b;
  int k = 2;
  for (; k < argc && std::strcmp(argv[k], "--") != 0; ++k) a.push_back(argv[k]);
  for (++k; k < argc; ++k) b.push_back(argv[k]);
  a.push_back(nullptr);
  b.push_back(nullptr);
  if (a.size() < 2 || b.size() < 2) return 2;

  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "exec_to_mapped: cannot open the display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x);

  // Each side must show its window before anything is timed (and once more, to warm up).
  for (std::vector<char*>* side : {&a, &b}) {
    if (!TimeToMapped(x, *side)) {
      std::fprintf(stderr, "exec_to_mapped: %s mapped no window\n", (*side)[0]);
      return 1;
    }
  }
  std::vector<double> ta, tb, ratios;
  for (int r = 0; r < runs; ++r) {
    const auto first = TimeToMapped(x, a);
    const auto second = TimeToMapped(x, b);
    if (!first || !second) {
      std::fprintf(stderr, "exec_to_mapped: a run mapped no window\n");
      return 1;
    }
    ta.push_back(*first);
    tb.push_back(*second);
    ratios.push_back(*first / *second);
  }
  auto line = [](const char* name, const std::vector<double>& v) {
    std::printf("  %-40s median %7.1f ms (range %.1f - %.1f), %zu runs\n", name, Median(v) / 1000,
                *std::min_element(v.begin(), v.end()) / 1000, *std::max_element(v.begin(), v.end()) / 1000,
                v.size());
  };
  line(a[0], ta);
  line(b[0], tb);
  std::printf("ratio exec to mapped: %.2f (medians; pairs %.2f - %.2f)\n", Median(ta) / Median(tb),
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  xcb_disconnect(x);
  return 0;
}
