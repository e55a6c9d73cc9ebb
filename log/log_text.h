// Text built into a caller's fixed buffer: words, decimal and hexadecimal
// numbers. Whatever does not fit is dropped and the text remembers it was
// cut; the buffer always ends with a terminator.
#pragma once

#include <cstdint>

struct LogText {
  char* bytes;
  uint32_t capacity;  // bytes of `bytes`, the terminator included; at least 1
  uint32_t length;
  bool cut;
};

// An empty text over `bytes`.
LogText LogTextOver(char* bytes, uint32_t capacity);

void LogTextAppend(LogText* text, const char* word);
void LogTextAppendChar(LogText* text, char c);
void LogTextAppendDecimal(LogText* text, uint64_t value);
void LogTextAppendSignedDecimal(LogText* text, int64_t value);
// Upper-case hexadecimal of at least `digits` digits, after "0x".
void LogTextAppendHex(LogText* text, uint64_t value, uint32_t digits);
// "a.b.c.d".
void LogTextAppendVersion(LogText* text, const uint16_t version[4]);
