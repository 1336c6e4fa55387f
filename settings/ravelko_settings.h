// The one section of "ravelko.ini" and its keys: one table of each key's name, the field of the
// settings record it fills, its default and when a close writes it. Reading, writing, the form's
// mappings and the pages all follow the table, in its order.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "settings/settings_store.h"

namespace ravelko {

struct RavelkoSettings;

namespace settings {

inline constexpr std::string_view kFileName = "ravelko.ini";
inline constexpr std::string_view kSection = "Ravelko";

// When a close writes a key: always, or only when it holds other than its default, so that a file
// written before the key existed keeps the keys it had.
enum class Written { kAlways, kWhenSet };

// One key. The field's type is how the file holds the value: an integer as signed decimal (read
// with "0x" or "$" hexadecimal too), a boolean as "1" or "0" (read as an integer, non-zero true),
// a text as its bytes stand. The default is taken when the key is missing or reads as no value.
template <class Value, class Default = Value>
struct KeyOf {
  std::string_view name;
  Value RavelkoSettings::*field;
  Default fallback;
  Written written = Written::kAlways;
};
using IntegerKey = KeyOf<std::int32_t>;
using BooleanKey = KeyOf<bool>;
using TextKey = KeyOf<std::string, std::string_view>;
using Key = std::variant<IntegerKey, BooleanKey, TextKey>;

// A field's default, from the table below (a fresh record holds them).
constexpr std::int32_t DefaultOf(std::int32_t RavelkoSettings::*field);
constexpr bool DefaultOf(bool RavelkoSettings::*field);
constexpr std::string_view DefaultOf(std::string RavelkoSettings::*field);

}  // namespace settings

// The values as the file holds them (texts in cp932); a fresh record holds the defaults.
struct RavelkoSettings {
  std::int32_t formLeft = settings::DefaultOf(&RavelkoSettings::formLeft);
  std::int32_t formTop = settings::DefaultOf(&RavelkoSettings::formTop);
  std::string bolvane{settings::DefaultOf(&RavelkoSettings::bolvane)};
  std::string editor{settings::DefaultOf(&RavelkoSettings::editor)};
  bool icedFile = settings::DefaultOf(&RavelkoSettings::icedFile);
  bool autoExit = settings::DefaultOf(&RavelkoSettings::autoExit);
  std::int32_t fontSize = settings::DefaultOf(&RavelkoSettings::fontSize);
  // A host path as the file holds it (cp932 bytes of its UTF-8 name).
  std::string winePrefix{settings::DefaultOf(&RavelkoSettings::winePrefix)};
  bool operator==(const RavelkoSettings&) const = default;
};

namespace settings {

// The keys, in the order the window reads and writes them (stored files and their readers rely on
// it).
inline constexpr std::array<Key, 8> kKeys{{
    IntegerKey{"FormLeft", &RavelkoSettings::formLeft, 65535},  // out of any screen: centred
    IntegerKey{"FormTop", &RavelkoSettings::formTop, 65535},
    TextKey{"Bolvane", &RavelkoSettings::bolvane, ""},  // empty: the program directory
    TextKey{"Editor", &RavelkoSettings::editor, "notepad.exe"},
    BooleanKey{"IcedFile", &RavelkoSettings::icedFile, false},
    BooleanKey{"AutoExit", &RavelkoSettings::autoExit, true},
    IntegerKey{"FontSize", &RavelkoSettings::fontSize, 11},
    // The Wine prefix a first run found Bolvane in (or was given): used when WINEPREFIX is not set.
    TextKey{"WinePrefix", &RavelkoSettings::winePrefix, "", Written::kWhenSet},
}};

template <class Row, class Field>
constexpr auto DefaultIn(Field field) {
  for (const Key& key : kKeys) {
    const Row* row = std::get_if<Row>(&key);
    if (row != nullptr && row->field == field) return row->fallback;
  }
  throw std::logic_error("a field of the settings record has no key");
}

constexpr std::int32_t DefaultOf(std::int32_t RavelkoSettings::*field) {
  return DefaultIn<IntegerKey>(field);
}
constexpr bool DefaultOf(bool RavelkoSettings::*field) {
  return DefaultIn<BooleanKey>(field);
}
constexpr std::string_view DefaultOf(std::string RavelkoSettings::*field) {
  return DefaultIn<TextKey>(field);
}

}  // namespace settings

// Reads every key of the table from the section "Ravelko"; a missing or unreadable value gives its
// default.
RavelkoSettings LoadRavelkoSettings(const SettingsStore& store);

// Writes the keys in the table's order with one replacement of the file, each as its row says (so
// a file that never had a Wine prefix gets none): a close that is killed, or a write that is
// refused (ProfileWriteError), leaves the old file whole.
void SaveRavelkoSettings(SettingsStore& store, const RavelkoSettings& values);

}  // namespace ravelko
