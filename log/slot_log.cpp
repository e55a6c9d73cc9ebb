// The slot line: what an initialisation loaded, with the notes the settings
// tool gives for values that read differently from how they look.
#include "log/log.h"
#include "log/log_text.h"
#include "log/log_writer.h"

namespace {

constexpr uint32_t kNoteCapacity = 512;

// The result is either a fixed name or `buffer` itself, so `buffer` must outlive its use. Types
// without a name here are written by number: 9 gives "type 9".
const char* TypeName(uint32_t type, char* buffer, uint32_t capacity) {
  static const char* const kNames[] = {"REG_NONE",   "REG_SZ",      "REG_EXPAND_SZ",
                                       "REG_BINARY", "REG_DWORD",   "REG_DWORD_BIG_ENDIAN",
                                       "REG_LINK",   "REG_MULTI_SZ"};
  if (type < 8) return kNames[type];
  if (type == 11) return "REG_QWORD";
  LogText text = LogTextOver(buffer, capacity);
  LogTextAppend(&text, "type ");
  LogTextAppendDecimal(&text, type);
  return buffer;
}

// A stored name or string in quotes: printable ASCII as itself, anything
// else as \uXXXX, cut after 40 characters.
void AppendQuoted(LogText* text, const uint8_t* bytes, uint32_t size) {
  // These quotes belong to the note's own text. When the note is written to the line, LogLineBytes
  // turns them into %22.
  static const char kHex[] = "0123456789ABCDEF";
  LogTextAppendChar(text, '"');
  for (uint32_t i = 0; i < size && bytes[i] != 0; ++i) {
    // Reached only when a 41st byte exists, so a text of exactly 40 gets no dots.
    if (i == 40) {
      LogTextAppend(text, "...");
      break;
    }
    const uint8_t c = bytes[i];
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      LogTextAppendChar(text, static_cast<char>(c));
    } else {
      LogTextAppend(text, "\\u00");
      LogTextAppendChar(text, kHex[c >> 4]);
      LogTextAppendChar(text, kHex[c & 0xF]);
    }
  }
  LogTextAppendChar(text, '"');
}

void AppendBytes(LogText* text, uint32_t count) {
  LogTextAppendDecimal(text, count);
  LogTextAppend(text, count == 1 ? " byte" : " bytes");
}

void AppendDataText(LogText* text, const SettingReading& value) {
  // `held` bounds what is read from `data`, while the count at the end reports the full
  // value.size.
  const uint32_t held = value.size < SETTING_DATA_CAPACITY ? value.size : SETTING_DATA_CAPACITY;
  // 2 and 7 are REG_EXPAND_SZ and REG_MULTI_SZ, as in TypeName's table. An empty string is shown
  // as "" (0 bytes); other types with no bytes say "with no data".
  if (value.type == PLATFORM_REG_SZ || value.type == 2 || value.type == 7) {
    AppendQuoted(text, value.data, held);
  } else if (value.size == 0) {
    LogTextAppend(text, "with no data");
    return;
  } else {
    static const char kHex[] = "0123456789abcdef";
    LogTextAppend(text, "hex:");
    // Three bytes 01 02 03 give "hex:01,02,03 (3 bytes)"; of twenty, sixteen are shown, then ",...
    // (20 bytes)".
    for (uint32_t i = 0; i < held && i < 16; ++i) {
      if (i > 0) LogTextAppendChar(text, ',');
      LogTextAppendChar(text, kHex[value.data[i] >> 4]);
      LogTextAppendChar(text, kHex[value.data[i] & 0xF]);
    }
    if (value.size > 16) LogTextAppend(text, ",...");
  }
  LogTextAppend(text, " (");
  AppendBytes(text, value.size);
  LogTextAppendChar(text, ')');
}

uint32_t NameLength(const char* name) {
  uint32_t length = 0;
  while (length < SETTING_NAME_CAPACITY && name[length] != '\0') ++length;
  return length;
}

// Compares with regard to case, which is how a name that matched only loosely is noticed. Two
// names that fill the capacity without a terminator count as different.
bool SameName(const char* a, const char* b) {
  for (uint32_t i = 0; i < SETTING_NAME_CAPACITY; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
  return false;
}

// The three tests are independent, so one setting can add several words, all under the key "note".
void WriteNotes(LogLine* line, uint32_t setting, const SettingReading& value, uint32_t readsAs) {
  const char* name = kSlotSettingNames[setting];
  // Shared by all the notes: LogLineWord copies the text into the line before the next LogTextOver
  // empties it.
  char note[kNoteCapacity];
  if (value.found && !SameName(value.name, name)) {
    LogText text = LogTextOver(note, sizeof note);
    LogTextAppend(&text, name);
    LogTextAppend(&text, " is read from ");
    AppendQuoted(&text, reinterpret_cast<const uint8_t*>(value.name), NameLength(value.name));
    LogTextAppend(&text, " (the name matches only without regard to case)");
    LogLineWord(line, "note", note);
  }
  // Both type and size must be right: a REG_DWORD of 2 bytes gets the note as well.
  if (value.found && (value.type != PLATFORM_REG_DWORD || value.size != 4)) {
    char typeBuffer[24];
    LogText text = LogTextOver(note, sizeof note);
    LogTextAppend(&text, name);
    LogTextAppend(&text, " is ");
    LogTextAppend(&text, TypeName(value.type, typeBuffer, sizeof typeBuffer));
    LogTextAppendChar(&text, ' ');
    AppendDataText(&text, value);
    LogTextAppend(&text, ", not a 4-byte REG_DWORD: reads as ");
    LogTextAppendDecimal(&text, readsAs);
    LogLineWord(line, "note", note);
  }
  if (setting == SLOT_SETTING_LEFT_ON_TOP && readsAs > 1) {
    LogText text = LogTextOver(note, sizeof note);
    LogTextAppend(&text, "LeftOnTop is ");
    LogTextAppendDecimal(&text, readsAs);
    LogTextAppend(&text, ": any value but 0 puts the left eye on top");
    LogLineWord(line, "note", note);
  }
}

}  // namespace

void LogSlotLoaded(uint32_t slot, int32_t answer, const SlotReading& reading) {
  // Held from here to the end because LogLineStart and LogWriteLocked both need it; a return added
  // in between would have to unlock.
  LogLock();
  LogLine line;
  LogLineStart(&line, "slot");
  LogLineUnsigned(&line, "slot", slot);
  LogLineHex32(&line, "answer", static_cast<uint32_t>(answer));
  // For any other answer the line holds just the slot and the answer, and `reading` is not looked
  // at.
  if (answer == RESULT_OK) {
    // The order must match kSlotSettingNames and reading.values, since one index picks the name,
    // the value and the reading below.
    const uint32_t values[SLOT_SETTING_COUNT] = {
        reading.settings.leftOnTop, reading.settings.topBlackLines, reading.settings.midBlackLines,
        reading.settings.bottomBlackLines};
    for (uint32_t i = 0; i < SLOT_SETTING_COUNT; ++i) {
      LogLineUnsigned(&line, kSlotSettingNames[i], values[i]);
    }
    // The first reading's status stands for the whole key, giving one note instead of one per
    // setting.
    const int32_t openStatus = reading.values[0].openStatus;
    if (openStatus != PLATFORM_ERROR_SUCCESS) {
      char note[kNoteCapacity];
      LogText text = LogTextOver(note, sizeof note);
      if (openStatus == PLATFORM_ERROR_FILE_NOT_FOUND) {
        char path[SETTINGS_KEY_PATH_CAPACITY];
        FormatSettingsKeyPath(slot, path);
        LogTextAppend(&text, "no key HKEY_LOCAL_MACHINE\\");
        LogTextAppend(&text, path);
        LogTextAppend(&text, ": every setting reads as 0");
      } else {
        LogTextAppend(&text, "the key cannot be read (status ");
        LogTextAppendDecimal(&text, static_cast<uint32_t>(openStatus));
        LogTextAppend(&text, "): the plug-in reads every setting as 0");
      }
      LogLineWord(&line, "note", note);
    }
    // Comes after the loop that writes the values, so in a line that runs out of room the notes
    // are lost before the settings.
    for (uint32_t i = 0; i < SLOT_SETTING_COUNT; ++i) {
      WriteNotes(&line, i, reading.values[i], values[i]);
    }
  }
  // Also finishes the line, so LogLineFinish is not called here. The result is ignored: the caller
  // carries on the same whether or not the line was written.
  LogWriteLocked(&line);
  LogUnlock();
}
