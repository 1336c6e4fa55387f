#include "settings/ravelko_settings.h"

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
  return values;
}

void SaveRavelkoSettings(SettingsStore& store, const RavelkoSettings& values) {
  namespace key = settings;
  SettingsSection section(store, key::kSection);
  section.WriteInteger(key::kFormLeft, values.formLeft);
  section.WriteInteger(key::kFormTop, values.formTop);
  section.WriteString(key::kBolvane, values.bolvane);
  section.WriteString(key::kEditor, values.editor);
  section.WriteBool(key::kIcedFile, values.icedFile);
  section.WriteBool(key::kAutoExit, values.autoExit);
  section.WriteInteger(key::kFontSize, values.fontSize);
}

}  // namespace ravelko
