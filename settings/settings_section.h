// One section of a settings file: the store's reads and writes with the section named once.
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

 protected:
  std::string_view name() const noexcept { return name_; }

 private:
  const SettingsStore* store_;
  std::string_view name_;
};

// Reads and writes; each write goes straight to the file and raises as SettingsStore's does.
class SettingsSection : public SettingsSectionView {
 public:
  SettingsSection(SettingsStore& store, std::string_view name)
      : SettingsSectionView(store, name), store_(&store) {}

  void WriteString(std::string_view key, std::string_view value) { store_->WriteString(name(), key, value); }
  void WriteInteger(std::string_view key, std::int32_t value) { store_->WriteInteger(name(), key, value); }
  void WriteBool(std::string_view key, bool value) { store_->WriteBool(name(), key, value); }

 private:
  SettingsStore* store_;
};

}  // namespace ravelko
