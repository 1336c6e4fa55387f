// The to-do list scanner: picks the full path names of send-text files (.STX, .TXT) out of
// Bolvane's to-do list by a byte pattern. Pure: no file, no existence test, no start.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace ravelko {

// A candidate's path is a view of the list data, not a copy: a large list yields hundreds of
// thousands of paths, and the list lives for the whole call-up that uses them. Keep the data alive
// as long as the candidates.
struct TodoCandidate {
  std::string_view path;    // the path's bytes as they stand in the list (at most 255)
  std::size_t dotPosition;  // index of the path's final dot in the list data
  bool operator==(const TodoCandidate&) const = default;
};

std::vector<TodoCandidate> ScanTodoList(std::span<const unsigned char> data, bool includeHeld);

namespace detail {
// The same scan stepping from dot to dot with memchr alone: the form used where no vector form
// can run, kept callable so that tests hold it to the same results.
std::vector<TodoCandidate> ScanTodoListWithMemchr(std::span<const unsigned char> data, bool includeHeld);

// A form of the scan, named for tests and benchmarks.
struct ScanForm {
  const char* name;
  std::vector<TodoCandidate> (*scan)(std::span<const unsigned char> data, bool includeHeld);
  // The highest path start j in [from, to) (its mark byte j + 1 read too), or npos when none.
  std::size_t (*lastPathStart)(const unsigned char* data, std::size_t from, std::size_t to);
};

// Every form this processor can run, the one ScanTodoList uses first; the memchr form last.
const std::vector<ScanForm>& AvailableScanForms();

// The scan of `data` cut into parts at `cuts` (increasing, each inside the data), the parts
// scanned by `form` on up to four threads: the same result as one scan of the whole.
std::vector<TodoCandidate> ScanTodoListInParts(std::span<const unsigned char> data, bool includeHeld,
                                               const ScanForm& form, std::span<const std::size_t> cuts);

// Where ScanTodoList cuts a list of `size` bytes when `threads` can run at once: none for a list
// too small to gain from threads.
std::vector<std::size_t> ScanCuts(std::size_t size, unsigned threads);
}  // namespace detail

}  // namespace ravelko
