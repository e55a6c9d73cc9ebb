// Writes a slot's four settings into the software registry as DWORD values,
// where the initialise hook reads them; header-only, so the tests, the fuzz
// targets and the benchmarks share it whatever else they link.
#pragma once

#include <cstdint>

#include "platform/software/software_host.h"
#include "settings/slot_settings.h"

inline void StoreSlotSettings(uint32_t slot, uint32_t leftOnTop, uint32_t top, uint32_t middle,
                              uint32_t bottom) {
  char path[SETTINGS_KEY_PATH_CAPACITY];
  FormatSettingsKeyPath(slot, path);
  SoftRegistrySetDword(path, "LeftOnTop", leftOnTop);
  SoftRegistrySetDword(path, "TopBlackLines", top);
  SoftRegistrySetDword(path, "MidBlackLines", middle);
  SoftRegistrySetDword(path, "BottomBlackLines", bottom);
}
