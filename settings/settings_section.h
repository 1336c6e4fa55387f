// One section of a settings file: the store's reads with the section named once (a close writes
// the whole section at once, through SettingsStore::WriteSection).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace ravelko {

// Reads only. The store must outlive the view; the name is kept as given (a literal).
class SettingsSectionView {
 public:
  SettingsSectionView(const SettingsStore& store, std::string_view name) : store_(&store), name_(name) {}

  std::string ReadString(std::string_view key, std::string_view def) const {
    return store_->ReadString(name_, key, def);
  }
  std::int32_t ReadInteger(std::string_view key, std::int32_t def) const {
    return store_->ReadInteger(name_, key, def);
  }
  bool ReadBool(std::string_view key, bool def) const { return store_->ReadBool(name_, key, def); }

 private:
  const SettingsStore* store_;
  std::string_view name_;
};

}  // namespace ravelko
