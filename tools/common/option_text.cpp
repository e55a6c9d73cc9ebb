/*
 * Splits "--name=value" arguments and checks the values as text. TakeOptionValue works on what
 * SplitOptionArgument returned and advances the caller's index when it uses the next argument, so
 * that argument is not read again as an option.
 */
#include "tools/common/option_text.h"

#include <cstdlib>

OptionArgument SplitOptionArgument(const char* argument) {
  OptionArgument option;
  option.name = argument;
  const size_t equals = option.name.find('=');
  // The first '=' splits: "--a=b=c" gives "--a" and "b=c", and "--a=" counts as having an empty
  // value.
  if (option.name.rfind("--", 0) == 0 && equals != std::string::npos) {
    option.value = option.name.substr(equals + 1);
    option.name.resize(equals);
    option.hasValue = true;
  }
  return option;
}

bool TakeOptionValue(int argc, const char* const* argv, int* index, OptionArgument* option,
                     std::string* error) {
  if (option->hasValue) return true;
  if (*index + 1 >= argc) {
    *error = option->name + " needs a value";
    return false;
  }
  option->value = argv[++*index];
  return true;
}

bool ParseOptionNumber(const std::string& text, uint32_t low, uint32_t high, uint32_t* value) {
  // Nine digits at most, so that the number cannot overflow.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const unsigned long parsed = std::strtoul(text.c_str(), nullptr, 10);
  if (parsed < low || parsed > high) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

bool ParseOptionSize(const std::string& text, uint32_t low, uint32_t high, uint32_t* width,
                     uint32_t* height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  // A second 'x' lands in the height text and fails there, when `*width` is already written.
  return ParseOptionNumber(text.substr(0, x), low, high, width) &&
         ParseOptionNumber(text.substr(x + 1), low, high, height);
}
