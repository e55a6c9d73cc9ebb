/*
 * Reads a slot's registry key in two ways. ReadKeyContents walks the values by index, trying each
 * with the reader's fixed buffers and then fetching it in full, in ANSI and in wide form, so a
 * caller can compare what the reader meets with what is stored. ReadSlotNumbers instead asks
 * ReadDwordSetting for each setting by name. Both expect a path without the root, as SlotKeyPath
 * builds it.
 */
#include "tools/slots/slot_key.h"

#include <windows.h>

#include "settings/registry_reader.h"
#include "settings/slot_settings.h"

// The order must match the SETTING_ constants, which index this table: SETTING_FIRST_BAND + 2 is
// 3, BottomBlackLines.
const char* const kSettingNames[CONFIG_SETTING_COUNT] = {"LeftOnTop", "TopBlackLines",
                                                         "MidBlackLines", "BottomBlackLines"};

std::string SlotKeyPath(uint32_t slot) {
  char path[SETTINGS_KEY_PATH_CAPACITY];
  FormatSettingsKeyPath(slot, path);
  return path;
}

std::string SlotsParentPath() {
  // Any slot would do, since only the part after the last backslash differs: "...\ORKAS\0" is cut
  // to "...\ORKAS".
  const std::string path = SlotKeyPath(0);
  return path.substr(0, path.rfind('\\'));
}

namespace {

// One value by index through RegEnumValueA or RegEnumValueW, with buffers
// that grow until the value fits.
template <typename Char, typename EnumValue>
LONG EnumGrowing(EnumValue enumValue, HKEY key, DWORD index, std::basic_string<Char>* name,
                 DWORD* type, std::vector<uint8_t>* data) {
  std::vector<Char> nameBuffer(256);
  data->assign(1024, 0);
  for (;;) {
    // Both lengths are in-out, so each pass must set them back to the full buffer sizes.
    DWORD nameLength = static_cast<DWORD>(nameBuffer.size());
    DWORD dataLength = static_cast<DWORD>(data->size());
    const LONG status = enumValue(key, index, nameBuffer.data(), &nameLength, nullptr, type,
                                  data->data(), &dataLength);
    if (status == ERROR_MORE_DATA) {
      // Which of the two did not fit is not said; grow both.
      if (nameBuffer.size() > 65536 && data->size() > (64u << 20)) return status;
      nameBuffer.resize(nameBuffer.size() * 4);
      // A reported length above the buffer size is taken as it is (5000 for 1024 bytes); otherwise
      // the buffer grows fourfold, 1024 to 4096.
      data->resize(data->size() < dataLength ? dataLength : data->size() * 4);
      continue;
    }
    if (status != ERROR_SUCCESS) return status;
    // On success nameLength leaves out the terminator; assigning by length keeps any NUL inside
    // the name.
    name->assign(nameBuffer.data(), nameLength);
    data->resize(dataLength);
    return status;
  }
}

}  // namespace

KeyContents ReadKeyContents(const std::string& path) {
  KeyContents contents{};
  HKEY key = nullptr;
  contents.openStatus =
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key);
  if (contents.openStatus != ERROR_SUCCESS) return contents;
  DWORD subkeys = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
  contents.subkeyCount = subkeys;
  for (DWORD index = 0;; ++index) {
    // Exactly the reader's call, so "skipped" means what it means there.
    char readerName[SETTING_NAME_CAPACITY] = {};
    uint8_t readerData[SETTING_DATA_CAPACITY] = {};
    DWORD readerNameSize = SETTING_NAME_CAPACITY;
    DWORD readerDataSize = SETTING_DATA_CAPACITY;
    DWORD readerType = 0;
    const LONG readerStatus = RegEnumValueA(key, index, readerName, &readerNameSize, nullptr,
                                            &readerType, readerData, &readerDataSize);
    // ERROR_MORE_DATA still means a value exists at this index, so it is recorded; other errors,
    // such as running out of values, end the walk.
    if (readerStatus != ERROR_SUCCESS && readerStatus != ERROR_MORE_DATA) break;
    KeyValue value{};
    value.readerStatus = readerStatus;
    DWORD type = 0;
    if (EnumGrowing(RegEnumValueA, key, index, &value.name, &type, &value.data) != ERROR_SUCCESS ||
        EnumGrowing(RegEnumValueW, key, index, &value.storedName, nullptr, &value.storedData) !=
            ERROR_SUCCESS) {
      break;
    }
    value.type = type;
    contents.values.push_back(std::move(value));
  }
  RegCloseKey(key);
  return contents;
}

bool MatchesSetting(const std::string& name, uint32_t setting) {
  return CompareNoCase(name.c_str(), kSettingNames[setting]) == 0;
}

SlotNumbers ReadSlotNumbers(uint32_t slot) {
  SlotNumbers numbers{};
  const std::string path = SlotKeyPath(slot);
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    ReadDwordSetting(RegistryLocalMachine(), path.c_str(), kSettingNames[i], &numbers.value[i], 0);
  }
  return numbers;
}
