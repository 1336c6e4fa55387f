#include "platform/common/cp932_convert.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "text/cp932_bytes.h"
#include "text/utf8_sequence.h"

namespace ravelko::cp932 {
namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // replacement: nullptr for a strict conversion (nullopt on the first unit that does not
  // convert), else the text put in place of each such unit. unitLength: how many bytes a unit
  // that does not convert spans (one byte when not given).
  std::optional<std::string> Convert(std::string_view in, const char* replacement,
                                     std::size_t (*unitLength)(std::string_view) = nullptr) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 3 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    std::size_t used = 0;
    while (inLeft > 0) {
      char* outPtr = out.data() + used;
      std::size_t outLeft = out.size() - used;
      const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      used = out.size() - outLeft;
      if (result != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
      } else if (errno == EILSEQ || errno == EINVAL) {
        if (replacement == nullptr) return std::nullopt;
        const std::string_view rep(replacement);
        if (out.size() - used < rep.size()) out.resize(out.size() * 2 + rep.size());
        std::copy(rep.begin(), rep.end(), out.begin() + static_cast<std::ptrdiff_t>(used));
        used += rep.size();
        const std::size_t skip = unitLength == nullptr ? 1 : unitLength({inPtr, inLeft});
        inPtr += skip;
        inLeft -= skip;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      } else {
        if (replacement == nullptr) return std::nullopt;
        break;
      }
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t cd_;
};

// A well-formed UTF-8 sequence is one character, so a character code page 932 lacks becomes one
// '?'; a byte that starts no well-formed sequence stands alone.
std::size_t Utf8UnitLength(std::string_view text) {
  return std::max<std::size_t>(1, Utf8SequenceLength(text));
}

Converter& ToUtf8Converter() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}

Converter& FromUtf8Converter() {
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

constexpr const char* kUtf8Replacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr const char* kCp932Replacement = "?";

// A kept byte's private-use character: U+F780..U+F7FF, three bytes in UTF-8 (EF 9E 80 .. EF 9F BF).
constexpr unsigned kKeptBase = 0xF700;

void AppendKeptByte(std::string& out, unsigned char byte) {
  const unsigned code = kKeptBase + byte;
  out.push_back(static_cast<char>(0xE0 | (code >> 12)));
  out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

// The byte of a kept byte's character at the start of utf8, or nullopt when none stands there.
std::optional<unsigned char> KeptByteAt(std::string_view utf8) {
  if (utf8.size() < 3 || static_cast<unsigned char>(utf8[0]) != 0xEF) return std::nullopt;
  const auto second = static_cast<unsigned char>(utf8[1]);
  const auto third = static_cast<unsigned char>(utf8[2]);
  if (second < 0x9E || second > 0x9F || (third & 0xC0) != 0x80) return std::nullopt;
  return static_cast<unsigned char>(((second & 0x03) << 6) | (third & 0x3F));
}

}  // namespace

// The bytes 0x00..0x7F are the same in both code pages (0x5C is the backslash, 0x7E the tilde),
// so plain ASCII needs no conversion.
std::optional<std::string> ToUtf8Strict(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return ToUtf8Converter().Convert(text, nullptr);
}

std::optional<std::string> FromUtf8Strict(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return FromUtf8Converter().Convert(utf8, nullptr);
}

std::string ToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return *ToUtf8Converter().Convert(text, kUtf8Replacement);
}

std::string FromUtf8(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return *FromUtf8Converter().Convert(utf8, kCp932Replacement, Utf8UnitLength);
}

std::string ToUtf8Kept(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  // Most texts come back whole; only the others are taken a character at a time.
  if (auto whole = ToUtf8Strict(text); whole && FromUtf8Strict(*whole) == text) return *whole;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view character = text.substr(i, CharWidth(text, i));
    const std::optional<std::string> utf8 = ToUtf8Strict(character);
    if (utf8 && FromUtf8Strict(*utf8) == character) {
      out += *utf8;
      i += character.size();
    } else {
      // The lead byte alone: a byte after it that is a character of its own stays one.
      AppendKeptByte(out, static_cast<unsigned char>(text[i]));
      ++i;
    }
  }
  return out;
}

std::string FromUtf8Kept(std::string_view utf8) {
  std::string out;
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<unsigned char> kept = KeptByteAt(utf8.substr(i));
    if (!kept) {
      ++i;
      continue;
    }
    out += FromUtf8(utf8.substr(runStart, i - runStart));
    out.push_back(static_cast<char>(*kept));
    i += 3;
    runStart = i;
  }
  out += FromUtf8(utf8.substr(runStart));
  return out;
}

std::string Literal(std::string_view utf8) {
  auto converted = FromUtf8Strict(utf8);
  if (!converted) throw std::logic_error("program text does not convert to code page 932");
  return *converted;
}

}  // namespace ravelko::cp932
