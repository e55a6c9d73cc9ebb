// The pieces of a console tool's command line that every tool reads the same
// way: "--name=value" or "--name value", whole decimal numbers in a range and
// sizes written WxH. Each tool keeps its own options, limits and messages.
#pragma once

#include <cstdint>
#include <string>

// One argument as an option: its name, and its value when it was given after
// '=' ("--size=640x480"). Only arguments starting "--" are split.
struct OptionArgument {
  std::string name;
  std::string value;
  bool hasValue = false;
};

OptionArgument SplitOptionArgument(const char* argument);

// The value of an option that takes one: after '=', or else the next
// argument, moving `*index` past it. False with `error` ("--x needs a value")
// when the command line ends first.
bool TakeOptionValue(int argc, const char* const* argv, int* index, OptionArgument* option,
                     std::string* error);

// A whole decimal number from `low` to `high`, digits only.
bool ParseOptionNumber(const std::string& text, uint32_t low, uint32_t high, uint32_t* value);

// "WxH" (or "WXH") with each side from `low` to `high`.
bool ParseOptionSize(const std::string& text, uint32_t low, uint32_t high, uint32_t* width,
                     uint32_t* height);
