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

}  // namespace ravelko
