// Fuzzes the profile parser and the one-key writer over arbitrary file contents.
// Invariants: a set key reads back as its value (up to 255 bytes, whatever blanks or quotes it
// has), every other key reads as before, setting the same value twice changes nothing more, and
// invalid names leave the content alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_require.h"
#include "platform/places/profile.h"

namespace {

using ravelko::ReadProfileStringFrom;

constexpr std::array<std::string_view, 12> kNames = {"Ravelko",  "ravelko",  "RAVELKO",  "FormLeft",
                                                     "formleft", "Editor",   "A",        "a",
                                                     "B",        "\x95\x5c", "\x83\x61", "\x83\x41"};

std::string PickName(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return std::string(in.PickValueInArray(kNames));
  return in.ConsumeRandomLengthString(12);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Looser than the profile's own comparison (second bytes folded too), so that a pair it calls
// different surely is different.
bool LooselyEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Section and key names as the content spells them, to probe beside the fixed ones.
void Harvest(std::string_view content, std::vector<std::string>& sections, std::vector<std::string>& keys) {
  std::size_t pos = 0;
  while (pos < content.size() && sections.size() < kNames.size() + 8 && keys.size() < kNames.size() + 8) {
    std::size_t end = content.find_first_of("\r\n", pos);
    std::string_view line = Trim(content.substr(pos, end == std::string_view::npos ? end : end - pos));
    pos = end == std::string_view::npos ? content.size() : end + 1;
    if (!line.empty() && line.front() == '[') {
      line.remove_prefix(1);
      sections.emplace_back(Trim(line.substr(0, line.find(']'))));
    } else if (std::size_t eq = line.find('='); eq != std::string_view::npos) {
      keys.emplace_back(Trim(line.substr(0, eq)));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string section = PickName(in);
  const std::string key = PickName(in);
  const std::string value = in.ConsumeRandomLengthString(300);
  const std::string content = in.ConsumeRemainingBytesAsString();

  std::optional<std::string> before = ReadProfileStringFrom(content, section, key);
  FUZZ_REQUIRE(!before || before->size() <= ravelko::kProfileValueMax);

  const std::string after = ravelko::SetProfileString(content, section, key, value);
  if (!ravelko::IsValidProfileSectionName(section) || !ravelko::IsValidProfileKeyName(key)) {
    FUZZ_REQUIRE(after == content);
    return 0;
  }
  FUZZ_REQUIRE(ravelko::SetProfileString(after, section, key, value) == after);

  std::optional<std::string> readBack = ReadProfileStringFrom(after, section, key);
  FUZZ_REQUIRE(readBack.has_value());
  std::string_view written =
      std::string_view(value).substr(0, value.find_first_of(std::string_view("\0\r\n", 3)));
  // Every value reads back as itself (blanks and quotes at its ends included), up to the cut.
  FUZZ_REQUIRE(*readBack == written.substr(0, ravelko::kProfileValueMax));

  std::vector<std::string> sections(kNames.begin(), kNames.end());
  std::vector<std::string> keys(kNames.begin(), kNames.end());
  Harvest(content, sections, keys);
  for (const std::string& probeSection : sections) {
    for (const std::string& probeKey : keys) {
      if (LooselyEqual(probeSection, section) && LooselyEqual(probeKey, key)) continue;
      FUZZ_REQUIRE(ReadProfileStringFrom(after, probeSection, probeKey) ==
                   ReadProfileStringFrom(content, probeSection, probeKey));
    }
  }
  return 0;
}
