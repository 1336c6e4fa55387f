// Fuzzes the to-do list scanner: its result must equal a plain byte-by-byte reading of the
// pattern, and hold its invariants (dot positions increasing, paths of at most 255 bytes ending
// in the extension unless cut, entries on hold only when asked for).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "callup/todo_scanner.h"
#include "fuzz/fuzz_require.h"
#include "platform/cp932.h"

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

std::vector<TodoCandidate> Reference(std::span<const unsigned char> d, bool includeHeld) {
  std::vector<TodoCandidate> out;
  std::size_t i = 0;
  while (i < d.size()) {
    if (d[i] != '.' || i + 4 >= d.size() || !(Extension(d, i, "STX") || Extension(d, i, "TXT"))) {
      ++i;
      continue;
    }
    if (d[i + 4] == 0 || includeHeld) {
      for (std::size_t j = i; j-- > 0;) {
        bool driveColon = d[j + 1] == ':' && !ravelko::cp932::IsLeadByte(d[j]);
        bool doubledBackslash = d[j] == '\\' && d[j + 1] == '\\';
        if (driveColon || doubledBackslash) {
          std::size_t length = std::min<std::size_t>(i + 4 - j, 255);
          out.push_back({std::string_view(reinterpret_cast<const char*>(d.data() + j), length), i});
          break;
        }
      }
    }
    i += 5;
  }
  return out;
}

bool EndsWithExtension(std::string_view path) {
  if (path.size() < 4 || path[path.size() - 4] != '.') return false;
  std::string ext;
  for (std::size_t k = path.size() - 3; k < path.size(); ++k)
    ext.push_back(static_cast<char>(Upper(static_cast<unsigned char>(path[k]))));
  return ext == "STX" || ext == "TXT";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const unsigned char> bytes(data, size);
  std::vector<TodoCandidate> active = ravelko::ScanTodoList(bytes, false);
  std::vector<TodoCandidate> all = ravelko::ScanTodoList(bytes, true);
  FUZZ_REQUIRE(active == Reference(bytes, false));
  FUZZ_REQUIRE(all == Reference(bytes, true));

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
