#include "callup/todo_scanner.h"

#include <algorithm>
#include <cstring>

#include "callup/send_text_name.h"
#include "text/cp932_bytes.h"
#include "text/short_text.h"

namespace ravelko {
namespace {

constexpr unsigned char kDot = 0x2E;
constexpr unsigned char kColon = 0x3A;
constexpr unsigned char kBackslash = 0x5C;
constexpr std::size_t kNoStart = std::string_view::npos;

// "STX" or "TXT" after the dot (only a..z upper-cased) and a terminator below 10.
bool IsEntry(const unsigned char* dot) {
  return HasSendTextExtension({reinterpret_cast<const char*>(dot), 4}) && dot[4] < 10;
}

// A path starts at j with a drive colon at j + 1 (the byte at j no lead byte) or a doubled
// backslash at j, j + 1 (lead bytes not looked at).
bool IsPathStart(const unsigned char* data, std::size_t j) {
  return (data[j + 1] == kColon && !cp932::IsLeadByte(data[j])) ||
         (data[j] == kBackslash && data[j + 1] == kBackslash);
}

// Whether j is a path start depends on the bytes at j and j + 1 alone, so the nearest start below
// a dot is the nearest one between the previous search and this dot, or else the previous answer.
// Remembering it reads each byte once over the whole scan: without it, a list with no mark would
// search back to its beginning from every entry.
class PathStartSearch {
 public:
  explicit PathStartSearch(const unsigned char* data) : data_(data) {}

  // The nearest j < dot with a path start, or kNoStart. Dots must come in increasing order.
  std::size_t Before(std::size_t dot) {
    for (std::size_t j = dot; j > searchedTo_;) {
      --j;
      if (IsPathStart(data_, j)) {
        nearest_ = j;
        break;
      }
    }
    searchedTo_ = dot;
    return nearest_;
  }

 private:
  const unsigned char* data_;
  std::size_t searchedTo_ = 0;  // every j below it has been tested
  std::size_t nearest_ = kNoStart;
};

// Calls onFound for each candidate, in the order of their dots.
template <typename OnFound>
void WalkTodoList(std::span<const unsigned char> data, bool includeHeld, OnFound&& onFound) {
  const unsigned char* const bytes = data.data();
  const std::size_t size = data.size();
  PathStartSearch pathStarts(bytes);
  std::size_t i = 0;
  // A match needs the three letters and the terminator after its dot.
  while (size >= 5 && i < size - 4) {
    const void* dot = std::memchr(bytes + i, kDot, size - 4 - i);
    if (dot == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const unsigned char*>(dot) - bytes);
    if (!IsEntry(bytes + i)) {
      ++i;
      continue;
    }
    if (bytes[i + 4] == 0 || includeHeld) {
      const std::size_t start = pathStarts.Before(i);
      if (start != kNoStart) {
        const std::size_t length = std::min(i + 4 - start, kShortTextMax);
        onFound(TodoCandidate{std::string_view(reinterpret_cast<const char*>(bytes + start), length), i});
      }
    }
    i += 5;
  }
}

}  // namespace

std::vector<TodoCandidate> ScanTodoList(std::span<const unsigned char> data, bool includeHeld) {
  std::vector<TodoCandidate> found;
  WalkTodoList(data, includeHeld, [&](TodoCandidate&& candidate) { found.push_back(std::move(candidate)); });
  return found;
}

void ScanTodoListInParts(std::span<const unsigned char> data, bool includeHeld,
                         const std::function<void(std::span<const TodoCandidate>)>& onPart,
                         std::size_t partBytes) {
  // The walk is the whole list's; only the handing out goes by parts: each part's candidates are
  // handed on once the walk has passed the part's end, a part with none as an empty one.
  const std::size_t step = partBytes == 0 ? 1 : partBytes;
  std::vector<TodoCandidate> part;
  std::size_t partEnd = std::min(step, data.size());
  const auto handOnUpTo = [&](std::size_t position) {
    while (partEnd < data.size() && position >= partEnd) {
      onPart(part);
      part.clear();
      partEnd += std::min(step, data.size() - partEnd);
    }
  };
  WalkTodoList(data, includeHeld, [&](TodoCandidate&& candidate) {
    handOnUpTo(candidate.dotPosition);
    part.push_back(std::move(candidate));
  });
  handOnUpTo(data.size());
  if (!data.empty()) onPart(part);
}

}  // namespace ravelko
