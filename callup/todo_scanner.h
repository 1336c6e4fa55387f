// The to-do list scanner: picks the full path names of send-text files (.STX, .TXT) out of
// Bolvane's to-do list by a byte pattern. Pure: no file, no existence test, no start.
#pragma once

#include <cstddef>
#include <functional>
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

// The same candidates in the same order, handed to `onPart` a part of the list at a time (the
// candidates whose dots lie in `partBytes` of the list, maybe none), so that a caller printing them
// holds one part's worth at a time, not a dense list's millions.
void ScanTodoListInParts(std::span<const unsigned char> data, bool includeHeld,
                         const std::function<void(std::span<const TodoCandidate>)>& onPart,
                         std::size_t partBytes = 256u * 1024u);

}  // namespace ravelko
