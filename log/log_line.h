// One line of the log, built word by word into a fixed buffer:
// "<time> <thread> event=<kind> key=value ...\n". Values are copied byte by
// byte under the quoting rule, never used as a format, so nothing a value
// holds can change the line's shape.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// A line's bytes, its "\n" included.
constexpr uint32_t LOG_LINE_CAPACITY = 2048;

struct LogLine {
  char bytes[LOG_LINE_CAPACITY];
  uint32_t length;
  bool cut;  // a value did not fit: it was cut short and nothing after it is written
  CalendarTime time;
  uint32_t thread;
};

// Starts `line` with the time stamp, the thread and "event=<event>".
void LogLineBegin(LogLine* line, const CalendarTime& time, uint32_t thread, const char* event);

// " key=value". The value is bare when it is not empty and holds only
// printable ASCII other than space, '"' and '%'; otherwise it is quoted,
// with '"', '%' and the control bytes (below 0x20, and 0x7F) as %XX. Bytes
// from 0x80 up pass unchanged, and a cut never splits one UTF-8 sequence.
void LogLineWord(LogLine* line, const char* key, const char* value);
// The same for `size` bytes that may hold zeros.
void LogLineBytes(LogLine* line, const char* key, const char* value, uint32_t size);
void LogLineUnsigned(LogLine* line, const char* key, uint64_t value);
void LogLineSigned(LogLine* line, const char* key, int64_t value);
// "0x%08X", as answers and statuses are written.
void LogLineHex32(LogLine* line, const char* key, uint32_t value);
// "0x%04X", as ids are written.
void LogLineHex16(LogLine* line, const char* key, uint32_t value);

// Ends the line: " cut=1" when a value was cut, then "\n".
void LogLineFinish(LogLine* line);

// "YYYY-MM-DDTHH:MM:SS.uuuuuuZ" and a terminator into `text` (28 bytes).
constexpr uint32_t LOG_TIME_TEXT_CAPACITY = 28;
void FormatLogTime(const CalendarTime& time, char* text);
