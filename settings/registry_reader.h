// Reads one 32-bit setting from a registry key by walking the key's values.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Name buffer size in characters and data buffer size in bytes used for
// every enumerated value.
constexpr uint32_t SETTING_NAME_CAPACITY = 80;
constexpr uint32_t SETTING_DATA_CAPACITY = 256;

// Stores `defaultValue` in `destination`, then walks the values of
// `root`\`subkeyPath` in enumeration order and takes the first whose name
// equals `valueName` without regard to ASCII case: its first four data bytes,
// little-endian, whatever its type (bytes past a shorter value's end count as
// 0). A value too large for the buffers is skipped. The key is opened and
// closed within the call. Returns RESULT_OK when the value was found,
// RESULT_NOT_READ otherwise (the default stays).
int32_t ReadDwordSetting(PlatformKey* root, const char* subkeyPath, const char* valueName,
                         uint32_t* destination, uint32_t defaultValue);

// What ReadDwordSettingDescribed saw of the value it took, for the log.
struct SettingReading {
  int32_t openStatus;                // RegistryOpenKey's status
  bool found;                        // the rest holds the value taken
  char name[SETTING_NAME_CAPACITY];  // its name as stored
  uint32_t type;
  uint32_t size;  // bytes of its data
  uint8_t data[SETTING_DATA_CAPACITY];
};

// ReadDwordSetting with the same calls, filling `reading` when it is not
// null.
int32_t ReadDwordSettingDescribed(PlatformKey* root, const char* subkeyPath, const char* valueName,
                                  uint32_t* destination, uint32_t defaultValue,
                                  SettingReading* reading);

// 0 when `a` and `b` are equal once 'a'..'z' are taken as upper case; other
// bytes compare unchanged. Otherwise the difference of the first differing
// (converted, unsigned) bytes, a minus b.
int32_t CompareNoCase(const char* a, const char* b);
