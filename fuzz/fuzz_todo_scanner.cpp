// Fuzzes the to-do list scanner: its result must equal a plain reading of the pattern, and hold its
// invariants (dot positions increasing, paths of at most 255 bytes ending in the extension unless
// cut, entries on hold only when asked for). Run with inputs up to 1 MiB and a time limit per
// input (scripts/fuzz.sh), so a scan slower than linear fails the run.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "callup/todo_scanner.h"
#include "fuzz/fuzz_require.h"
#include "text/cp932_bytes.h"

namespace {

using ravelko::TodoCandidate;

unsigned char Upper(unsigned char b) {
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 32) : b;
}

bool Extension(std::span<const unsigned char> d, std::size_t dot, const char* letters) {
  for (std::size_t k = 0; k < 3; ++k)
    if (Upper(d[dot + 1 + k]) != static_cast<unsigned char>(letters[k])) return false;
  return d[dot + 4] < 10;
}

// The nearest path start below each index: nearest[k] is the largest j < k with a drive colon at
// j + 1 (the byte at j no lead byte) or a doubled backslash at j, j + 1; npos when there is none.
// One pass forward, so the reference stays linear and a slow scanner shows as a timeout.
std::vector<std::size_t> NearestPathStarts(std::span<const unsigned char> d) {
  std::vector<std::size_t> nearest(d.size() + 1, std::string::npos);
  for (std::size_t k = 1; k <= d.size(); ++k) {
    const std::size_t j = k - 1;
    const bool mark = j + 1 < d.size() && ((d[j + 1] == ':' && !ravelko::cp932::IsLeadByte(d[j])) ||
                                           (d[j] == '\\' && d[j + 1] == '\\'));
    nearest[k] = mark ? j : nearest[j];
  }
  return nearest;
}

std::vector<TodoCandidate> Reference(std::span<const unsigned char> d,
                                     const std::vector<std::size_t>& nearest, bool includeHeld) {
  std::vector<TodoCandidate> out;
  std::size_t i = 0;
  while (i < d.size()) {
    if (d[i] != '.' || i + 4 >= d.size() || !(Extension(d, i, "STX") || Extension(d, i, "TXT"))) {
      ++i;
      continue;
    }
    if ((d[i + 4] == 0 || includeHeld) && nearest[i] != std::string::npos) {
      const std::size_t j = nearest[i];
      const std::size_t length = std::min<std::size_t>(i + 4 - j, 255);
      out.push_back({std::string_view(reinterpret_cast<const char*>(d.data() + j), length), i});
    }
    i += 5;
  }
  return out;
}

bool EndsWithExtension(std::string_view path) {
  if (path.size() < 4 || path[path.size() - 4] != '.') return false;
  char ext[3];
  for (std::size_t k = 0; k < 3; ++k)
    ext[k] = static_cast<char>(Upper(static_cast<unsigned char>(path[path.size() - 3 + k])));
  return std::string_view(ext, 3) == "STX" || std::string_view(ext, 3) == "TXT";
}

// Which of its first 64 bytes lies on a 64-byte boundary, from the input's first bytes.
std::size_t SeamFor(std::span<const unsigned char> d) {
  std::uint32_t state = 2166136261u;
  for (std::size_t k = 0; k < std::min<std::size_t>(d.size(), 8); ++k) state = (state ^ d[k]) * 16777619u;
  return state % 64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const unsigned char> bytes(data, size);
  std::vector<TodoCandidate> active = ravelko::ScanTodoList(bytes, false);
  std::vector<TodoCandidate> all = ravelko::ScanTodoList(bytes, true);
  const std::vector<std::size_t> nearest = NearestPathStarts(bytes);
  FUZZ_REQUIRE(active == Reference(bytes, nearest, false));
  FUZZ_REQUIRE(all == Reference(bytes, nearest, true));
  // The same with the input placed so that a 64-byte boundary falls at a place in it that the
  // input's own bytes choose.
  std::vector<unsigned char> memory(size + 64);
  const std::uintptr_t seamAddress = reinterpret_cast<std::uintptr_t>(memory.data()) + SeamFor(bytes);
  const std::size_t offset = (64 - seamAddress % 64) % 64;
  std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<std::ptrdiff_t>(offset));
  const std::span<const unsigned char> placed(memory.data() + offset, size);
  FUZZ_REQUIRE(ravelko::ScanTodoList(placed, true) == all);

  for (const std::vector<TodoCandidate>* result : {&active, &all}) {
    for (std::size_t k = 0; k < result->size(); ++k) {
      const TodoCandidate& c = (*result)[k];
      FUZZ_REQUIRE(!c.path.empty() && c.path.size() <= 255);
      FUZZ_REQUIRE(c.path.size() == 255 || EndsWithExtension(c.path));
      FUZZ_REQUIRE(c.dotPosition + 4 < size && data[c.dotPosition] == '.');
      if (k > 0) FUZZ_REQUIRE(c.dotPosition >= (*result)[k - 1].dotPosition + 5);
    }
  }
  // Without entries on hold the result is the active part of the full one, in the same order.
  std::size_t next = 0;
  for (const TodoCandidate& c : all)
    if (data[c.dotPosition + 4] == 0) FUZZ_REQUIRE(next < active.size() && active[next++] == c);
  FUZZ_REQUIRE(next == active.size());
  return 0;
}
