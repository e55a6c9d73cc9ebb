// The values zqk-config's `set` and `import` and the settings window accept,
// the names they accept them by, and why they refuse the rest.
#pragma once

#include <cstdint>
#include <string>

// The setting `name` stands for, by the plug-in's own name rule (ASCII case
// ignored); -1 when it names none of the four.
int FindSetting(const std::string& name);

// Decimal, or hex after 0x or 0X; no sign, no spaces, at most 0xFFFFFFFF.
bool ParseNumber(const std::string& text, uint32_t* value);

// Why ParseNumber refused `text`.
std::string NotANumberMessage(const std::string& text);

// Empty when `value` is allowed for the setting, else why not.
std::string CheckSettingValue(uint32_t setting, uint32_t value);

// Empty when three bands fit a frame, else why not.
std::string CheckBandSum(uint32_t slot, const uint32_t bands[3]);
