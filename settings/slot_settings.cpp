#include "settings/slot_settings.h"

#include "platform/platform.h"
#include "platform/spin_lock.h"
#include "settings/registry_reader.h"

// One table per setting, indexed by slot. A slot's four values are written
// and read together under the lock, so a display call on one thread never
// sees a mix of an initialisation on another.
static SpinLock g_settingsLock;
static uint32_t g_leftOnTop[SLOT_COUNT];
static uint32_t g_topBlackLines[SLOT_COUNT];
static uint32_t g_midBlackLines[SLOT_COUNT];
static uint32_t g_bottomBlackLines[SLOT_COUNT];

static void PublishSlotSettings(uint32_t slot, const SlotSettings& settings) {
  AcquireSpinLock(&g_settingsLock);
  g_leftOnTop[slot] = settings.leftOnTop;
  g_topBlackLines[slot] = settings.topBlackLines;
  g_midBlackLines[slot] = settings.midBlackLines;
  g_bottomBlackLines[slot] = settings.bottomBlackLines;
  ReleaseSpinLock(&g_settingsLock);
}

void FormatSettingsKeyPath(uint32_t slot, char* buffer) {
  static const char kPrefix[] = "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\";
  uint32_t length = 0;
  for (const char* p = kPrefix; *p != '\0'; ++p) buffer[length++] = *p;
  char digits[10];
  uint32_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + slot % 10);
    slot /= 10;
  } while (slot != 0);
  while (count > 0) buffer[length++] = digits[--count];
  buffer[length] = '\0';
}

const char* const kSlotSettingNames[SLOT_SETTING_COUNT] = {"LeftOnTop", "TopBlackLines",
                                                           "MidBlackLines", "BottomBlackLines"};

int32_t LoadSlotSettings(uint32_t slot) { return LoadSlotSettingsDescribed(slot, nullptr); }

int32_t LoadSlotSettingsDescribed(uint32_t slot, SlotReading* reading) {
  if (slot >= SLOT_COUNT) return RESULT_BAD_CALL;
  char path[SETTINGS_KEY_PATH_CAPACITY];
  FormatSettingsKeyPath(slot, path);
  // Read whole before any of it is stored: the slot keeps its old values
  // until all four new ones are known.
  PlatformKey* root = RegistryLocalMachine();
  SlotSettings loaded{};
  uint32_t* const values[SLOT_SETTING_COUNT] = {&loaded.leftOnTop, &loaded.topBlackLines,
                                                &loaded.midBlackLines, &loaded.bottomBlackLines};
  for (uint32_t i = 0; i < SLOT_SETTING_COUNT; ++i) {
    ReadDwordSettingDescribed(root, path, kSlotSettingNames[i], values[i], 0,
                              reading != nullptr ? &reading->values[i] : nullptr);
  }
  PublishSlotSettings(slot, loaded);
  if (reading != nullptr) reading->settings = loaded;
  return RESULT_OK;
}

SlotSettings GetSlotSettings(uint32_t slot) {
  AcquireSpinLock(&g_settingsLock);
  const SlotSettings settings{g_leftOnTop[slot], g_topBlackLines[slot], g_midBlackLines[slot],
                              g_bottomBlackLines[slot]};
  ReleaseSpinLock(&g_settingsLock);
  return settings;
}

void ResetSlotSettings() {
  for (uint32_t slot = 0; slot < SLOT_COUNT; ++slot) PublishSlotSettings(slot, SlotSettings{});
}
