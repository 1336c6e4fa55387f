// FNV-1a, 64 bits: a hash of bytes that is the same in every build and every run.
#pragma once

#include <cstdint>
#include <string_view>

namespace ravelko {

// The hash of the bytes, each byte first put through `map` (for instance a letter-case fold, so
// that texts equal under that fold hash alike).
template <typename Map>
constexpr std::uint64_t Fnv1a64(std::string_view bytes, Map map) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(map(c));
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

constexpr std::uint64_t Fnv1a64(std::string_view bytes) {
  return Fnv1a64(bytes, [](char c) { return c; });
}

}  // namespace ravelko
