/*
 * Decides which setting names and values are accepted, and words the refusals. FindSetting turns a
 * name into the index that CheckSettingValue takes, and ParseNumber turns text into the number it
 * checks. CheckBandSum comes on top, since bands that each pass alone can still be too many rows
 * together.
 */
#include "tools/slots/setting_rules.h"

#include "settings/registry_reader.h"
#include "tools/slots/show.h"
#include "tools/slots/slot_key.h"

int FindSetting(const std::string& name) {
  // The comparison works on C strings and would stop at a NUL, taking "LeftOnTop" followed by a
  // NUL and more text for the plain name.
  if (name.find('\0') != std::string::npos) return -1;
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    if (CompareNoCase(name.c_str(), kSettingNames[i]) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool ParseNumber(const std::string& text, uint32_t* value) {
  // More than two characters are required, so a bare "0x" is read as decimal and refused at the
  // 'x'. A leading 0 alone does not mean octal: "010" is 10.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const size_t start = hex ? 2 : 0;
  if (text.size() == start) return false;
  uint64_t number = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    number = number * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after every digit, so `number` stays below 2^32 before the next multiplication and
    // the 64-bit sum cannot wrap, however long the text. 4294967295 passes and 4294967296 is
    // refused, with *value left untouched.
    if (number > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<uint32_t>(number);
  return true;
}

std::string NotANumberMessage(const std::string& text) {
  return "'" + text + "' is not a number (decimal, or hex after 0x, at most 0xffffffff)";
}

// `setting` indexes kSettingNames and must be below CONFIG_SETTING_COUNT. Every setting other than
// LeftOnTop is taken as a row count.
std::string CheckSettingValue(uint32_t setting, uint32_t value) {
  if (setting == SETTING_LEFT_ON_TOP) {
    return value <= 1 ? "" : "LeftOnTop must be 0 or 1, not " + std::to_string(value);
  }
  if (value > kMaxFrameRows) {
    return std::string(kSettingNames[setting]) + " must be 0 to " + std::to_string(kMaxFrameRows) +
           " rows, not " + std::to_string(value);
  }
  return "";
}

std::string CheckBandSum(uint32_t slot, const uint32_t bands[3]) {
  // Added in 64 bits: in 32 bits, 4294967295 + 1 + 0 would wrap to 0 and pass.
  const uint64_t total = uint64_t{bands[0]} + bands[1] + bands[2];
  if (total <= kMaxFrameRows) return "";
  return "the bands of slot " + std::to_string(slot) + " would add up to " + std::to_string(total) +
         " rows (" + std::to_string(bands[0]) + " + " + std::to_string(bands[1]) + " + " +
         std::to_string(bands[2]) + "), more than " + std::to_string(kMaxFrameRows);
}
