// The per-slot settings store and its loading from the registry.
#pragma once

#include <cstdint>

#include "settings/registry_reader.h"

constexpr uint32_t SLOT_COUNT = 4;
constexpr uint32_t SETTINGS_KEY_PATH_CAPACITY = 260;

// One slot's layout, as the display hooks hand it to the composer.
struct SlotSettings {
  uint32_t leftOnTop;         // not 0: the left eye goes to the upper half
  uint32_t topBlackLines;     // rows of the top band
  uint32_t midBlackLines;     // rows of the band between the halves
  uint32_t bottomBlackLines;  // rows of the bottom band
};

// Writes "SOFTWARE\ZQK\VANTREL\ORKAS\<slot in decimal>" into `buffer`, which
// holds SETTINGS_KEY_PATH_CAPACITY characters.
void FormatSettingsKeyPath(uint32_t slot, char* buffer);

// Rereads the four values of `slot` from HKEY_LOCAL_MACHINE; a value that is
// missing becomes 0. The slot takes all four at once, after they are read,
// so a display call meanwhile sees either the old four or the new. Returns
// RESULT_BAD_CALL for a slot of 4 or more (nothing changes), RESULT_OK
// otherwise.
int32_t LoadSlotSettings(uint32_t slot);

// The four values in the order they are read.
enum SlotSettingIndex : uint32_t {
  SLOT_SETTING_LEFT_ON_TOP,
  SLOT_SETTING_TOP_BLACK_LINES,
  SLOT_SETTING_MID_BLACK_LINES,
  SLOT_SETTING_BOTTOM_BLACK_LINES,
  SLOT_SETTING_COUNT,
};

// "LeftOnTop", "TopBlackLines", ... by SlotSettingIndex.
extern const char* const kSlotSettingNames[SLOT_SETTING_COUNT];

// A load as the log tells it: the values taken and what each was read from.
struct SlotReading {
  SlotSettings settings;
  SettingReading values[SLOT_SETTING_COUNT];
};

// LoadSlotSettings with the same calls, telling `reading` what was read.
int32_t LoadSlotSettingsDescribed(uint32_t slot, SlotReading* reading);

// The slot's current settings, all four from one load, all zero until
// loaded. `slot` must be below
// SLOT_COUNT.
SlotSettings GetSlotSettings(uint32_t slot);

// Puts every slot back to the all-zero state the module starts in.
void ResetSlotSettings();
