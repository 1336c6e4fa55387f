/*
 * Carries the settings between the record and the store by walking settings::kKeys, so a further
 * key of an existing type needs no code here. std::visit hands each row to the Load overload for
 * its type. Saving turns the values into text with Stored and gives them to the store in one call.
 */
#include "settings/ravelko_settings.h"

#include <vector>

namespace ravelko {
namespace {

using settings::kSection;

void Load(const SettingsStore& store, const settings::IntegerKey& key, RavelkoSettings& values) {
  values.*key.field = store.ReadInteger(kSection, key.name, key.fallback);
}
void Load(const SettingsStore& store, const settings::BooleanKey& key, RavelkoSettings& values) {
  values.*key.field = store.ReadBool(kSection, key.name, key.fallback);
}
void Load(const SettingsStore& store, const settings::TextKey& key, RavelkoSettings& values) {
  values.*key.field = store.ReadString(kSection, key.name, key.fallback);
}

std::string Stored(std::int32_t value) {
  return FormatStoredInteger(value);
}
std::string Stored(bool value) {
  return FormatStoredBool(value);
}
std::string Stored(const std::string& value) {
  return value;
}

}  // namespace

RavelkoSettings LoadRavelkoSettings(const SettingsStore& store) {
  RavelkoSettings values;
  for (const settings::Key& key : settings::kKeys)
    std::visit([&](const auto& row) { Load(store, row, values); }, key);
  return values;
}

void SaveRavelkoSettings(SettingsStore& store, const RavelkoSettings& values) {
  std::vector<ProfileEntry> entries;
  for (const settings::Key& key : settings::kKeys) {
    std::visit(
        [&](const auto& row) {
          const auto& value = values.*row.field;
          // This leaves the lambda, not the loop: an empty winePrefix is passed over, while a
          // fontSize of 11, also a default, is still written because its row says kAlways.
          if (row.written == settings::Written::kWhenSet && value == row.fallback) return;
          entries.push_back({std::string(row.name), Stored(value)});
        },
        key);
  }
  store.WriteSection(kSection, entries);
}

}  // namespace ravelko
