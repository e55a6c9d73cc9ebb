#include "settings/slot_settings.h"

#include "platform/platform.h"
#include "settings/registry_reader.h"

// One table per setting, indexed by slot.
static uint32_t g_leftOnTop[SLOT_COUNT];
static uint32_t g_topBlackLines[SLOT_COUNT];
static uint32_t g_midBlackLines[SLOT_COUNT];
static uint32_t g_bottomBlackLines[SLOT_COUNT];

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

int32_t LoadSlotSettings(uint32_t slot) {
  if (slot >= SLOT_COUNT) return RESULT_BAD_CALL;
  char path[SETTINGS_KEY_PATH_CAPACITY];
  FormatSettingsKeyPath(slot, path);
  PlatformKey* root = RegistryLocalMachine();
  ReadDwordSetting(root, path, "LeftOnTop", &g_leftOnTop[slot], 0);
  ReadDwordSetting(root, path, "TopBlackLines", &g_topBlackLines[slot], 0);
  ReadDwordSetting(root, path, "MidBlackLines", &g_midBlackLines[slot], 0);
  ReadDwordSetting(root, path, "BottomBlackLines", &g_bottomBlackLines[slot], 0);
  return RESULT_OK;
}

SlotSettings GetSlotSettings(uint32_t slot) {
  return SlotSettings{g_leftOnTop[slot], g_topBlackLines[slot], g_midBlackLines[slot],
                      g_bottomBlackLines[slot]};
}

void ResetSlotSettings() {
  for (uint32_t slot = 0; slot < SLOT_COUNT; ++slot) {
    g_leftOnTop[slot] = 0;
    g_topBlackLines[slot] = 0;
    g_midBlackLines[slot] = 0;
    g_bottomBlackLines[slot] = 0;
  }
}
