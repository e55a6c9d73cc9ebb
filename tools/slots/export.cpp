/*
 * Gathers all sections as narrow text from the numbers ReadSlotNumbers gives, then widens the
 * whole text to bytes in one pass at the end.
 */
#include "tools/slots/export.h"

#include <cstdio>
#include <string>

#include "tools/slots/slot_key.h"

std::vector<uint8_t> ExportSlots(const std::vector<uint32_t>& slots) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  for (uint32_t slot : slots) {
    const SlotNumbers numbers = ReadSlotNumbers(slot);
    text += "[" + std::string(kLocalMachineName) + "\\" + SlotKeyPath(slot) + "]\r\n";
    for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\r\n", kSettingNames[i],
                    static_cast<unsigned>(numbers.value[i]));
      text += line;
    }
    text += "\r\n";
  }
  // The byte order mark comes first. A zero high byte is right for ASCII only: '[' becomes 5B 00.
  std::vector<uint8_t> bytes{0xFF, 0xFE};
  for (char c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}
