// To-do lists shaped like Bolvane's: records of about 160 bytes with binary fields, a board name,
// one path and a Shift-JIS title. Deterministic for a given seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ravelko::testing {

class BolvaneLikeList {
 public:
  explicit BolvaneLikeList(std::uint32_t seed) : rng_(seed) {}

  const std::vector<unsigned char>& bytes() const { return bytes_; }

  // One record naming `path`, followed by the terminator byte (0 active, 1..9 held).
  void AddRecord(std::string_view path, unsigned char terminator) {
    AddBinaryFields();
    AddPadded(BoardName(), 24);
    for (char c : path) bytes_.push_back(static_cast<unsigned char>(c));
    bytes_.push_back(terminator);
    AddPadded("", 8);
    AddTitle(20 + Below(16));
  }

  // A record with a made-up path: mostly active .STX / .TXT entries, some held, some other files,
  // some network paths, letter case varied.
  void AddRandomRecord() {
    static constexpr std::string_view kRoots[] = {"C:\\BOLVANE\\SEND\\", "D:\\COMM\\BOLVANE\\OUT\\",
                                                  "\\\\SERVER\\SHARE\\SEND\\", "c:\\bv\\mail\\"};
    static constexpr std::string_view kExts[] = {".STX", ".TXT", ".stx", ".Txt", ".LOG", ".MES"};
    std::string path(kRoots[Below(4)]);
    path += "F";
    path += std::to_string(Below(100000));
    path += kExts[Below(6)];
    const unsigned choice = Below(10);
    AddRecord(path, static_cast<unsigned char>(choice < 7 ? 0 : choice < 9 ? 1 + Below(9) : 10 + Below(20)));
  }

  // Random records until the list holds at least `size` bytes.
  void FillTo(std::size_t size) {
    bytes_.reserve(size + 256);
    while (bytes_.size() < size) AddRandomRecord();
  }

 private:
  unsigned Below(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  unsigned char Byte() { return static_cast<unsigned char>(rng_() & 0xFF); }

  // Counters, dates, flags: small numbers, zeros, now and then any byte (a dot too).
  void AddBinaryFields() {
    for (int k = 0; k < 40; ++k) {
      const unsigned kind = Below(8);
      bytes_.push_back(kind < 4 ? 0 : kind < 7 ? static_cast<unsigned char>(Below(32)) : Byte());
    }
  }

  std::string BoardName() {
    static constexpr std::string_view kBoards[] = {"NIFTY.FGALPC.MES", "PC-VAN.JPC", "ASCII.NET:MAIL",
                                                   "LOCAL"};
    return std::string(kBoards[Below(4)]);
  }

  void AddPadded(std::string_view text, std::size_t width) {
    for (char c : text) bytes_.push_back(static_cast<unsigned char>(c));
    for (std::size_t k = text.size(); k < width; ++k) bytes_.push_back(0);
  }

  // Double-byte characters (trail bytes 0x5C included) with a few ASCII marks between them.
  void AddTitle(unsigned characters) {
    for (unsigned k = 0; k < characters; ++k) {
      if (Below(8) == 0) {
        static constexpr char kMarks[] = {' ', '.', ':', '\\', '!'};
        bytes_.push_back(static_cast<unsigned char>(kMarks[Below(5)]));
        continue;
      }
      const unsigned lead = Below(2) == 0 ? 0x81 + Below(0x1F) : 0xE0 + Below(0x10);
      unsigned trail = 0x40 + Below(0xBD);
      if (trail == 0x7F) trail = 0x5C;
      bytes_.push_back(static_cast<unsigned char>(lead));
      bytes_.push_back(static_cast<unsigned char>(trail));
    }
    bytes_.push_back(0);
  }

  std::mt19937 rng_;
  std::vector<unsigned char> bytes_;
};

}  // namespace ravelko::testing
