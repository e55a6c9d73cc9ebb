/*
 * Builds one log line by appending straight into the line's fixed byte array. LogLineBegin comes
 * first, since it resets the length and the cut flag that later calls rely on; then come the
 * values, then LogLineFinish once. The word and number functions turn their value into text and
 * hand it to LogLineBytes, which alone checks for room and chooses between bare and quoted. After
 * a cut, further values are ignored, and the line ends in the bytes held back for that.
 */
#include "log/log_line.h"

#include "log/log_text.h"

namespace {

// LogLineFinish spells this text out again in two pieces, so both must keep the same length: 7
// bytes, which leaves 2048 - 7 = 2041 for the body.
constexpr char kCutWord[] = " cut=1\n";
// Room for every word; the rest is kept for the cut word and the line end.
constexpr uint32_t kBodyLimit = LOG_LINE_CAPACITY - (sizeof kCutWord - 1);

bool Fits(const LogLine* line, uint32_t bytes) { return line->length + bytes <= kBodyLimit; }

// Checks nothing itself: the caller has asked Fits, or writes where room is already reserved.
void Put(LogLine* line, char c) { line->bytes[line->length++] = c; }

bool IsBare(const uint8_t* value, uint32_t size) {
  if (size == 0) return false;
  for (uint32_t i = 0; i < size; ++i) {
    if (value[i] <= 0x20 || value[i] >= 0x7F || value[i] == '"' || value[i] == '%') return false;
  }
  return true;
}

bool NeedsEscape(uint8_t c) { return c < 0x20 || c == 0x7F || c == '"' || c == '%'; }

// Bytes of the UTF-8 sequence that starts at value[i]: its lead byte and the
// continuation bytes that follow it (at most 3).
uint32_t SequenceLength(const uint8_t* value, uint32_t size, uint32_t i) {
  const uint8_t lead = value[i];
  // A stray continuation byte wants none and counts as one byte, so malformed text still moves
  // forward. A broken sequence ends early: E2 82 followed by 'A' gives 2.
  uint32_t wanted = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  uint32_t length = 1;
  while (wanted-- > 0 && i + length < size && (value[i + length] & 0xC0) == 0x80) ++length;
  return length;
}

void AppendKey(LogLine* line, const char* key) {
  Put(line, ' ');
  for (const char* p = key; *p != '\0'; ++p) Put(line, *p);
  Put(line, '=');
}

uint32_t KeyLength(const char* key) {
  uint32_t length = 0;
  while (key[length] != '\0') ++length;
  return length;
}

}  // namespace

void FormatLogTime(const CalendarTime& time, char* text) {
  LogText out = LogTextOver(text, LOG_TIME_TEXT_CAPACITY);
  // Keeps the last two digits, so a field has the same width whatever its value. The whole stamp
  // is 27 characters, which with the terminator fills the 28 bytes exactly.
  const auto two = [&](uint32_t value) {
    LogTextAppendChar(&out, static_cast<char>('0' + value / 10 % 10));
    LogTextAppendChar(&out, static_cast<char>('0' + value % 10));
  };
  const uint32_t year = time.year % 10000;
  two(year / 100);
  two(year % 100);
  LogTextAppendChar(&out, '-');
  two(time.month);
  LogTextAppendChar(&out, '-');
  two(time.day);
  LogTextAppendChar(&out, 'T');
  two(time.hour);
  LogTextAppendChar(&out, ':');
  two(time.minute);
  LogTextAppendChar(&out, ':');
  two(time.second);
  LogTextAppendChar(&out, '.');
  // Split into pairs to keep leading zeros: 12345 gives 01, 23, 45, written "012345".
  const uint32_t micro = time.microsecond % 1000000;
  two(micro / 10000);
  two(micro / 100 % 100);
  two(micro % 100);
  LogTextAppendChar(&out, 'Z');
}

void LogLineBegin(LogLine* line, const CalendarTime& time, uint32_t thread, const char* event) {
  line->length = 0;
  line->cut = false;
  line->time = time;
  line->thread = thread;
  char stamp[LOG_TIME_TEXT_CAPACITY];
  FormatLogTime(time, stamp);
  // No room check is needed on a line just emptied: the stamp, a space and at most ten thread
  // digits take 38 bytes.
  for (const char* p = stamp; *p != '\0'; ++p) Put(line, *p);
  Put(line, ' ');
  char digits[12];
  LogText number = LogTextOver(digits, sizeof digits);
  LogTextAppendDecimal(&number, thread);
  for (const char* p = digits; *p != '\0'; ++p) Put(line, *p);
  LogLineWord(line, "event", event);
}

void LogLineBytes(LogLine* line, const char* key, const char* value, uint32_t size) {
  if (line->cut) return;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(value);
  const uint32_t start = line->length;
  const uint32_t keyLength = KeyLength(key);
  const bool bare = IsBare(bytes, size);
  // The key with its space and '=', and the quotes when there are any.
  if (!Fits(line, keyLength + 2 + (bare ? 0 : 2))) {
    line->cut = true;
    return;
  }
  AppendKey(line, key);
  if (bare) {
    for (uint32_t i = 0; i < size; ++i) {
      if (!Fits(line, 1)) {
        line->cut = true;
        break;
      }
      Put(line, static_cast<char>(bytes[i]));
    }
  } else {
    static const char kHex[] = "0123456789ABCDEF";
    Put(line, '"');
    for (uint32_t i = 0; i < size;) {
      const uint8_t c = bytes[i];
      const uint32_t take = c >= 0x80 ? SequenceLength(bytes, size, i) : 1;
      // An escape takes three bytes and a UTF-8 sequence is written whole or left out. With 2038
      // bytes used, a '%' needs 3 + 1 and is cut at 2041, while an 'a' needs 1 + 1 and goes in.
      const uint32_t written = NeedsEscape(c) ? 3 : take;
      if (!Fits(line, written + 1)) {  // the closing quote stays
        line->cut = true;
        break;
      }
      if (NeedsEscape(c)) {
        Put(line, '%');
        Put(line, kHex[c >> 4]);
        Put(line, kHex[c & 0xF]);
      } else {
        for (uint32_t k = 0; k < take; ++k) Put(line, static_cast<char>(bytes[i + k]));
      }
      i += take;
    }
    Put(line, '"');
  }
  // A value of which nothing fitted leaves no key behind.
  const uint32_t empty = start + keyLength + 2 + (bare ? 0 : 2);
  // With start at 2035 and the bare key "note", the key ends at 2041 and no byte of the value
  // fits, so the length goes back to 2035.
  if (line->cut && line->length == empty && size > 0) line->length = start;
}

void LogLineWord(LogLine* line, const char* key, const char* value) {
  // A null value is written like an empty one, as key="".
  const char* text = value == nullptr ? "" : value;
  LogLineBytes(line, key, text, KeyLength(text));
}

void LogLineUnsigned(LogLine* line, const char* key, uint64_t value) {
  char digits[24];
  LogText text = LogTextOver(digits, sizeof digits);
  LogTextAppendDecimal(&text, value);
  LogLineWord(line, key, digits);
}

void LogLineSigned(LogLine* line, const char* key, int64_t value) {
  char digits[24];
  LogText text = LogTextOver(digits, sizeof digits);
  LogTextAppendSignedDecimal(&text, value);
  LogLineWord(line, key, digits);
}

void LogLineHex32(LogLine* line, const char* key, uint32_t value) {
  char digits[12];
  LogText text = LogTextOver(digits, sizeof digits);
  LogTextAppendHex(&text, value, 8);
  LogLineWord(line, key, digits);
}

void LogLineHex16(LogLine* line, const char* key, uint32_t value) {
  char digits[12];
  LogText text = LogTextOver(digits, sizeof digits);
  LogTextAppendHex(&text, value, 4);
  LogLineWord(line, key, digits);
}

void LogLineFinish(LogLine* line) {
  // Room is certain because the body stops at kBodyLimit. The bytes get no terminator; the length
  // marks the end.
  if (line->cut) {
    for (const char* p = " cut=1"; *p != '\0'; ++p) Put(line, *p);
  }
  Put(line, '\n');
}
