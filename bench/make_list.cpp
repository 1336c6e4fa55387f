// Writes to-do lists for the benchmark scripts:
//   bench_make_list bolvane BYTES FILE       Bolvane-like records with made-up paths (exactly BYTES)
//   bench_make_list mark-free BYTES FILE     'NOTE_ABC.TXT' 00 records: no drive colon, no doubled backslash
//   bench_make_list naming COUNT BYTES FILE  Bolvane-like records of which COUNT, spread evenly, name
//                                            C:\COMM\SEND\F0001.TXT ... and the others .LOG files
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/callup/bolvane_like_list.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: bench_make_list bolvane|mark-free BYTES FILE\n"
               "       bench_make_list naming COUNT BYTES FILE\n");
  return 2;
}

std::vector<unsigned char> MarkFree(std::size_t bytes) {
  constexpr std::string_view kRecord("NOTE_ABC.TXT\0", 13);
  std::vector<unsigned char> list;
  list.reserve(bytes + kRecord.size());
  while (list.size() < bytes) list.insert(list.end(), kRecord.begin(), kRecord.end());
  return list;
}

std::vector<unsigned char> Naming(std::size_t count, std::size_t bytes) {
  ravelko::testing::BolvaneLikeList builder(7);
  char path[64];
  for (std::size_t named = 0; named < count; ++named) {
    // Filler up to this file's share of the list, then the record naming it.
    const std::size_t share = bytes / count * (named + 1);
    for (unsigned k = 0; builder.bytes().size() + 160 < share; ++k) {
      std::snprintf(path, sizeof path, "C:\\COMM\\LOG\\L%05u.LOG", k % 100000);
      builder.AddRecord(path, 0);
    }
    std::snprintf(path, sizeof path, "C:\\COMM\\SEND\\F%04zu.TXT", named + 1);
    builder.AddRecord(path, 0);
  }
  return builder.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::vector<unsigned char> list;
  std::string file;
  if (args.size() == 3 && (args[0] == "bolvane" || args[0] == "mark-free")) {
    const std::size_t bytes = std::strtoull(argv[2], nullptr, 10);
    if (args[0] == "mark-free") {
      list = MarkFree(bytes);
    } else {
      ravelko::testing::BolvaneLikeList builder(42);
      builder.FillTo(bytes);
      list = builder.bytes();
    }
    list.resize(bytes);  // exactly BYTES: the last record may be cut short
    file = args[2];
  } else if (args.size() == 4 && args[0] == "naming") {
    const std::size_t count = std::strtoull(argv[2], nullptr, 10);
    if (count == 0) return Usage();
    list = Naming(count, std::strtoull(argv[3], nullptr, 10));
    file = args[3];
  } else {
    return Usage();
  }
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(list.data()), static_cast<std::streamsize>(list.size()));
  return out.good() ? 0 : 1;
}
