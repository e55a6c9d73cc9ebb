/*
 * Finds a 32-bit setting by enumerating a key's values and comparing names, instead of asking for
 * the name directly. The plain reader forwards to the described one with a null reading, so both
 * follow one path. The default is stored before the key is opened, so every way out leaves
 * `destination` set.
 */
#include "settings/registry_reader.h"

static uint8_t UpperAscii(uint8_t c) { return (c >= 0x61 && c <= 0x7A) ? uint8_t(c - 0x20) : c; }

int32_t CompareNoCase(const char* a, const char* b) {
  const uint8_t* x = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* y = reinterpret_cast<const uint8_t*>(b);
  for (;; ++x, ++y) {
    const uint8_t cx = UpperAscii(*x);
    const uint8_t cy = UpperAscii(*y);
    // A shorter string's terminator differs from the other's byte, so neither is read past its
    // end: "ab" against "ABC" gives 0 - 0x43 = -67.
    if (cx != cy || cx == 0) return int32_t{cx} - int32_t{cy};
  }
}

int32_t ReadDwordSetting(PlatformKey* root, const char* subkeyPath, const char* valueName,
                         uint32_t* destination, uint32_t defaultValue) {
  return ReadDwordSettingDescribed(root, subkeyPath, valueName, destination, defaultValue, nullptr);
}

int32_t ReadDwordSettingDescribed(PlatformKey* root, const char* subkeyPath, const char* valueName,
                                  uint32_t* destination, uint32_t defaultValue,
                                  SettingReading* reading) {
  *destination = defaultValue;
  PlatformKey* key = nullptr;
  const int32_t openStatus = RegistryOpenKey(root, subkeyPath, &key);
  // Filled before the early return, so a failed open is reported too.
  if (reading != nullptr) {
    reading->openStatus = openStatus;
    reading->found = false;
  }
  if (openStatus != PLATFORM_ERROR_SUCCESS) return RESULT_NOT_READ;

  char name[SETTING_NAME_CAPACITY] = {};
  uint8_t data[SETTING_DATA_CAPACITY] = {};
  int32_t result = RESULT_NOT_READ;
  for (uint32_t index = 0;; ++index) {
    // The call replaces both capacities with actual lengths, so they are set afresh for each
    // value.
    uint32_t nameSize = SETTING_NAME_CAPACITY;
    uint32_t dataSize = SETTING_DATA_CAPACITY;
    uint32_t type = 0;
    const int32_t status = RegistryEnumValue(key, index, name, &nameSize, &type, data, &dataSize);
    // A value whose name or data does not fit is not the one we want (every
    // setting name fits), and must not hide the values after it.
    if (status == PLATFORM_ERROR_MORE_DATA) continue;
    // Running out of values also ends here, with the default kept.
    if (status != PLATFORM_ERROR_SUCCESS) break;
    name[nameSize < SETTING_NAME_CAPACITY ? nameSize : SETTING_NAME_CAPACITY - 1] = '\0';
    if (CompareNoCase(name, valueName) != 0) continue;

    uint32_t value = 0;
    // Bytes past `dataSize` may be left from an earlier value, so they are not read. Data 2C 01
    // gives 0x012C = 300.
    const uint32_t length = dataSize < 4 ? dataSize : 4;
    for (uint32_t i = 0; i < length; ++i) value |= uint32_t{data[i]} << (8 * i);
    *destination = value;
    result = RESULT_OK;
    if (reading != nullptr) {
      reading->found = true;
      for (uint32_t i = 0; i < SETTING_NAME_CAPACITY; ++i) reading->name[i] = name[i];
      reading->type = type;
      reading->size = dataSize;
      for (uint32_t i = 0; i < dataSize && i < SETTING_DATA_CAPACITY; ++i) {
        reading->data[i] = data[i];
      }
    }
    break;
  }
  // The loop ends only by break, so every successful open is closed here.
  RegistryCloseKey(key);
  return result;
}
