// A large list scanned in parts on threads of their own. A part is scanned as if it were the whole
// list, so each finds the entries whose path starts inside it; an entry of a part whose path starts
// further down can only come before the part's first path start, and so before its first found
// candidate. Those are taken afterwards, in order, with the nearest start below the part, the
// highest start of the parts before it.
#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "callup/scan_parts.h"
#include "callup/todo_scanner.h"

namespace ravelko::detail {
namespace {

using scan::kNoStart;

// Each part is at least this large: below it the handing out costs more than it saves.
constexpr std::size_t kSmallestPart = std::size_t{2} << 20;
// A list is cut into this many parts for each thread at most, so that a thread held back does not
// hold up the others for long.
constexpr std::size_t kPartsPerThread = 2;
// The scan is bound by the memory's speed once a few threads read at once.
constexpr std::size_t kMostThreads = 4;

struct Part {
  std::size_t from = 0;  // its dots are those in [from, to)
  std::size_t to = 0;
  std::vector<TodoCandidate> found;  // dot positions in the whole list
  std::size_t highestStart = kNoStart;
  std::size_t startBelow = kNoStart;         // the highest path start below the part
  std::vector<TodoCandidate> startingBelow;  // the part's entries with that start
};

// work(k) for every k below `count`, each k going to whichever thread is free, so that a thread
// the system holds back for a while delays only the one it has; the calling thread takes its
// share. What a work throws is thrown again here, once all have ended.
template <typename Work>
void OnThreads(std::size_t count, const Work& work) {
  if (count == 0) return;
  std::vector<std::exception_ptr> failures(count);
  {
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
      for (std::size_t k = next++; k < count; k = next++) {
        try {
          work(k);
        } catch (...) {
          failures[k] = std::current_exception();
        }
      }
    };
    std::vector<std::jthread> threads;
    const std::size_t helpers = std::min(count, kMostThreads) - 1;
    threads.reserve(helpers);
    try {
      while (threads.size() < helpers) threads.emplace_back(take);
    } catch (const std::system_error&) {
      // No more threads to be had: those there are take every part.
    }
    take();
  }  // every thread joined
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

// The candidates of the part's dots whose paths start inside it, and its highest path start.
void ScanPart(std::span<const unsigned char> data, bool includeHeld, const ScanForm& form, Part& part) {
  // A dot's four bytes after it may lie in the next part; a dot in those four bytes has no room
  // for its own, so the part's scan takes exactly its own dots.
  const std::size_t end = std::min(data.size(), part.to + 4);
  part.found = form.scan(data.subspan(part.from, end - part.from), includeHeld);
  for (TodoCandidate& candidate : part.found) candidate.dotPosition += part.from;
  if (part.to == data.size()) return;  // nothing lies above the last part
  // The last candidate's path start is a start: only the bytes above it are left to search.
  std::size_t floor = part.from;
  std::size_t known = kNoStart;
  if (!part.found.empty()) {
    known = static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(part.found.back().path.data()) -
                                     data.data());
    floor = known + 1;
  }
  const std::size_t found = floor < part.to ? form.lastPathStart(data.data(), floor, part.to) : kNoStart;
  part.highestStart = found != kNoStart ? found : known;
}

// A search that finds no start of its own: the entries it takes all get the start it was given.
std::size_t NoStartOfItsOwn(const unsigned char*, std::size_t, std::size_t) {
  return kNoStart;
}

// The part's entries before its first found candidate, all with the path start `start`.
std::vector<TodoCandidate> EntriesStartingBelow(std::span<const unsigned char> data, bool includeHeld,
                                                const Part& part, std::size_t start) {
  const std::size_t until = part.found.empty() ? part.to : part.found.front().dotPosition;
  scan::Candidates entries(until);
  scan::PathStartSearch<NoStartOfItsOwn> fixed(part.from, start);
  scan::ScanRange(data, part.from, until, includeHeld, fixed, entries);
  return entries.Take();
}

void Append(std::vector<TodoCandidate>& to, std::vector<TodoCandidate>&& from) {
  to.insert(to.end(), from.begin(), from.end());
  std::vector<TodoCandidate>().swap(from);  // given back at once, so the copies are not held twice
}

}  // namespace

std::vector<std::size_t> ScanCuts(std::size_t size, unsigned threads) {
  // A list that fills fewer than two parts, or a single thread, is better scanned at once.
  const std::size_t useful = std::min<std::size_t>(threads, kMostThreads);
  const std::size_t parts = useful < 2 ? 1 : std::min(size / kSmallestPart, useful * kPartsPerThread);
  std::vector<std::size_t> cuts;
  // Cuts on page boundaries of the list, so that no two threads read the same page.
  for (std::size_t k = 1; k < parts; ++k) cuts.push_back(size / parts * k / 4096 * 4096);
  return cuts;
}

std::vector<TodoCandidate> ScanTodoListInParts(std::span<const unsigned char> data, bool includeHeld,
                                               const ScanForm& form, std::span<const std::size_t> cuts) {
  std::vector<Part> parts(cuts.size() + 1);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    parts[k].from = k == 0 ? 0 : cuts[k - 1];
    parts[k].to = k == cuts.size() ? data.size() : cuts[k];
  }
  OnThreads(parts.size(), [&](std::size_t k) { ScanPart(data, includeHeld, form, parts[k]); });

  // The entries whose path starts below their part, also on threads: in a list with one mark
  // and none after it, they are all of its entries.
  std::vector<std::size_t> waiting;  // the parts with a start below them
  for (std::size_t k = 1; k < parts.size(); ++k) {
    const std::size_t below = parts[k - 1].highestStart;
    parts[k].startBelow = below != kNoStart ? below : parts[k - 1].startBelow;
    if (parts[k].startBelow != kNoStart) waiting.push_back(k);
  }
  OnThreads(waiting.size(), [&](std::size_t w) {
    Part& part = parts[waiting[w]];
    part.startingBelow = EntriesStartingBelow(data, includeHeld, part, part.startBelow);
  });

  std::size_t total = 0;
  for (const Part& part : parts) total += part.startingBelow.size() + part.found.size();
  std::vector<TodoCandidate> result;
  result.reserve(total);
  for (Part& part : parts) {
    Append(result, std::move(part.startingBelow));
    Append(result, std::move(part.found));
  }
  return result;
}

}  // namespace ravelko::detail
