/*
 * Appends words and numbers to a caller's buffer, terminating it again after each character.
 * LogTextOver sets up the state first; the appends then all pass through LogTextAppendChar, which
 * holds the only room check. A number can therefore be cut between its digits.
 */
#include "log/log_text.h"

LogText LogTextOver(char* bytes, uint32_t capacity) {
  bytes[0] = '\0';
  return LogText{bytes, capacity, 0, false};
}

void LogTextAppendChar(LogText* text, char c) {
  if (text->length + 1 >= text->capacity) {
    text->cut = true;
    return;
  }
  text->bytes[text->length++] = c;
  text->bytes[text->length] = '\0';
}

void LogTextAppend(LogText* text, const char* word) {
  for (const char* p = word; *p != '\0' && !text->cut; ++p) LogTextAppendChar(text, *p);
}

void LogTextAppendDecimal(LogText* text, uint64_t value) {
  // Twenty digits hold the largest 64-bit value.
  char digits[20];
  uint32_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) LogTextAppendChar(text, digits[--count]);
}

void LogTextAppendSignedDecimal(LogText* text, int64_t value) {
  if (value < 0) {
    LogTextAppendChar(text, '-');
    // Negated as unsigned, so the lowest int64_t, which has no positive counterpart, still gives
    // its magnitude.
    LogTextAppendDecimal(text, 0 - static_cast<uint64_t>(value));
    return;
  }
  LogTextAppendDecimal(text, static_cast<uint64_t>(value));
}

void LogTextAppendHex(LogText* text, uint64_t value, uint32_t digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  char reversed[16];
  uint32_t count = 0;
  // Runs at least once, and `digits` is only a minimum: 0x1F with 4 gives "0x001F".
  do {
    reversed[count++] = kDigits[value & 0xF];
    value >>= 4;
  } while ((value != 0 || count < digits) && count < 16);
  LogTextAppend(text, "0x");
  while (count > 0) LogTextAppendChar(text, reversed[--count]);
}

void LogTextAppendVersion(LogText* text, const uint16_t version[4]) {
  for (uint32_t i = 0; i < 4; ++i) {
    if (i > 0) LogTextAppendChar(text, '.');
    LogTextAppendDecimal(text, version[i]);
  }
}
