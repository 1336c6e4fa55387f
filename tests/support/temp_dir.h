// A temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace ravelko::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ravelko-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::canonical(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    // Folders made read-only by a test must become writable again before they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  // Writes a file (folders made as needed) and returns its path.
  std::filesystem::path Write(const std::filesystem::path& relative, std::string_view bytes) const {
    auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
  }

  std::filesystem::path MakeDir(const std::filesystem::path& relative) const {
    auto full = path_ / relative;
    std::filesystem::create_directories(full);
    return full;
  }

 private:
  std::filesystem::path path_;
};

// A Wine-style prefix inside a temporary folder: dosdevices/ with drive links made on demand.
class TempPrefix {
 public:
  TempPrefix() { std::filesystem::create_directories(dosdevices()); }
  const TempDir& dir() const { return dir_; }
  std::filesystem::path dosdevices() const { return dir_.path() / "dosdevices"; }

  // Links drive `letter` (lower case, e.g. 'c') to a new folder drives/<letter> and returns it.
  std::filesystem::path MapDrive(char letter) const {
    auto target = dir_.MakeDir(std::filesystem::path("drives") / std::string(1, letter));
    std::filesystem::create_directory_symlink(target, dosdevices() / (std::string(1, letter) + ":"));
    return target;
  }

 private:
  TempDir dir_;
};

// The whole content of a file (empty when it cannot be read).
inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes from a string literal holding zero bytes: Bytes("A.TXT\0"sv).
inline std::string Bytes(std::string_view s) {
  return std::string(s);
}

}  // namespace ravelko::testing
