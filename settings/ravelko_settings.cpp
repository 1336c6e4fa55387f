#include "settings/ravelko_settings.h"

#include <vector>

#include "settings/settings_section.h"

namespace ravelko {

RavelkoSettings LoadRavelkoSettings(const SettingsStore& store) {
  namespace key = settings;
  const SettingsSectionView section(store, key::kSection);
  RavelkoSettings values;
  values.formLeft = section.ReadInteger(key::kFormLeft, key::kFormLeftDefault);
  values.formTop = section.ReadInteger(key::kFormTop, key::kFormTopDefault);
  values.bolvane = section.ReadString(key::kBolvane, key::kBolvaneDefault);
  values.editor = section.ReadString(key::kEditor, key::kEditorDefault);
  values.icedFile = section.ReadBool(key::kIcedFile, key::kIcedFileDefault);
  values.autoExit = section.ReadBool(key::kAutoExit, key::kAutoExitDefault);
  values.fontSize = section.ReadInteger(key::kFontSize, key::kFontSizeDefault);
  values.winePrefix = section.ReadString(key::kWinePrefix, key::kWinePrefixDefault);
  return values;
}

void SaveRavelkoSettings(SettingsStore& store, const RavelkoSettings& values) {
  namespace key = settings;
  std::vector<ProfileEntry> entries{
      {std::string(key::kFormLeft), FormatStoredInteger(values.formLeft)},
      {std::string(key::kFormTop), FormatStoredInteger(values.formTop)},
      {std::string(key::kBolvane), values.bolvane},
      {std::string(key::kEditor), values.editor},
      {std::string(key::kIcedFile), FormatStoredBool(values.icedFile)},
      {std::string(key::kAutoExit), FormatStoredBool(values.autoExit)},
      {std::string(key::kFontSize), FormatStoredInteger(values.fontSize)},
  };
  if (!values.winePrefix.empty()) entries.push_back({std::string(key::kWinePrefix), values.winePrefix});
  store.WriteSection(key::kSection, entries);
}

}  // namespace ravelko
