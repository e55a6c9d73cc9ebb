// What a slot's registry key holds, value by value, as the plug-in's reader
// meets it and as it is stored. All access is to the 32-bit registry view,
// the one the 32-bit plug-in reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t CONFIG_SETTING_COUNT = 4;

// The four value names, in the order the plug-in reads them.
extern const char* const kSettingNames[CONFIG_SETTING_COUNT];
constexpr uint32_t SETTING_LEFT_ON_TOP = 0;
constexpr uint32_t SETTING_FIRST_BAND = 1;  // TopBlackLines, MidBlackLines, BottomBlackLines follow

// The root shown to the user.
constexpr const char* kLocalMachineName = "HKEY_LOCAL_MACHINE";

// "SOFTWARE\ZQK\VANTREL\ORKAS\<slot>", as the plug-in builds it.
std::string SlotKeyPath(uint32_t slot);
// "SOFTWARE\ZQK\VANTREL\ORKAS", the parent of every slot key.
std::string SlotsParentPath();

struct KeyValue {
  // RegEnumValueA's answer with the reader's buffer sizes: 0 when the
  // reader sees the value, ERROR_MORE_DATA when it skips it.
  long readerStatus;
  std::string name;         // as the ANSI functions give it (what the reader compares)
  std::wstring storedName;  // as stored: the name to delete or restore it by
  uint32_t type;
  std::vector<uint8_t> data;        // as the ANSI functions give it (what the reader reads)
  std::vector<uint8_t> storedData;  // as stored, for putting it back
};

struct KeyContents {
  long openStatus;  // 0, or why the key could not be opened (ERROR_FILE_NOT_FOUND: no key)
  std::vector<KeyValue> values;  // in enumeration order
  uint32_t subkeyCount;
};

// Reads every value of HKEY_LOCAL_MACHINE\`path` in the 32-bit view.
KeyContents ReadKeyContents(const std::string& path);

// True when `name` names `setting` by the reader's rule (ASCII case ignored,
// compared up to the first NUL, as the reader's C string ends there).
bool MatchesSetting(const std::string& name, uint32_t setting);

// The four numbers the plug-in loads for `slot`, read with its own reader.
struct SlotNumbers {
  uint32_t value[CONFIG_SETTING_COUNT];
};
SlotNumbers ReadSlotNumbers(uint32_t slot);
