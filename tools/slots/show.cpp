/*
 * Builds the text that shows a slot's settings as the plug-in reads them, with notes on whatever
 * in the registry makes those numbers surprising. ShowSlot prints the numbers from
 * ReadSlotNumbers, then takes the key's raw contents from ReadKeyContents to explain them.
 * SettingNotes covers the values that match one setting, and ShowSlot itself adds notes on the
 * key, the other registry view, overlong names and the sum of the bands. Everything here only
 * reads; each note is one line appended to the same string.
 */
#include "tools/slots/show.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "settings/registry_reader.h"
#include "tools/common/system_error.h"
#include "tools/slots/slot_key.h"

namespace {

// A type without a case is shown by its number, such as "type 12", so an odd value still gets a
// readable note.
std::string TypeName(uint32_t type) {
  switch (type) {
    case REG_NONE:
      return "REG_NONE";
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN:
      return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK:
      return "REG_LINK";
    case REG_MULTI_SZ:
      return "REG_MULTI_SZ";
    case REG_QWORD:
      return "REG_QWORD";
    default:
      return "type " + std::to_string(type);
  }
}

// A stored name in quotes, printable ASCII as itself and anything else as
// \uXXXX (\0 for NUL), so names that look alike are told apart; long names
// are cut short.
std::string Quoted(const std::wstring& name) {
  std::string text = "\"";
  size_t shown = 0;
  for (wchar_t c : name) {
    // Counts characters of the name, not of the output: 40 are shown and the 41st becomes "...",
    // even if escapes have made the text much longer.
    if (++shown > 40) {
      text += "...";
      break;
    }
    if (c == L'\0') {
      text += "\\0";
    } else if (c >= 0x20 && c < 0x7F && c != L'"' && c != L'\\') {
      text.push_back(static_cast<char>(c));
    } else {
      // Room for a backslash, 'u', four hex digits and the terminator; a wchar_t on Windows is 16
      // bits, so four digits are enough.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      text += escape;
    }
  }
  return text + "\"";
}

std::string Bytes(size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The data as the reader gets it: text for string types, hex bytes for the
// rest.
std::string DataText(const KeyValue& value) {
  // Text ends at the first zero byte, but the count covers all the data: the bytes 31 00 give "1"
  // (2 bytes). A byte of 0x80 or more comes out of Quoted as an escape.
  if (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ) {
    std::wstring text;
    for (uint8_t byte : value.data) {
      if (byte == 0) break;
      text.push_back(byte);
    }
    return Quoted(text) + " (" + Bytes(value.data.size()) + ")";
  }
  if (value.data.empty()) return "with no data";
  std::string text = "hex:";
  // At most 16 bytes are printed, and ",..." marks the rest. The bytes 01 00 give hex:01,00 (2
  // bytes).
  for (size_t i = 0; i < value.data.size() && i < 16; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%s%02x", i == 0 ? "" : ",", value.data[i]);
    text += byte;
  }
  if (value.data.size() > 16) text += ",...";
  return text + " (" + Bytes(value.data.size()) + ")";
}

// What the reader makes of the value's data: its first four bytes, little
// endian, missing ones as 0.
uint32_t ReadsAs(const KeyValue& value) {
  uint32_t number = 0;
  // A string shows why this matters: the text "1" is stored as 31 00 and reads as 0x31, which is
  // 49 and not 1. Each byte is widened to uint32_t first, so shifting the fourth one by 24 cannot
  // overflow a signed int.
  for (size_t i = 0; i < value.data.size() && i < 4; ++i)
    number |= uint32_t{value.data[i]} << (8 * i);
  return number;
}

std::wstring Widen(const char* ascii) { return std::wstring(ascii, ascii + strlen(ascii)); }

void Note(std::string* text, const std::string& note) { *text += "  note: " + note + "\n"; }

// Adds the notes for one setting, and nothing when a single value with the exact name holds a
// 4-byte REG_DWORD. It relies on key.values being in enumeration order, because the first match is
// reported as the one read.
void SettingNotes(const KeyContents& key, uint32_t setting, std::string* text) {
  const char* name = kSettingNames[setting];
  std::vector<const KeyValue*> seen;  // matching values the reader can see
  for (const KeyValue& value : key.values) {
    if (!MatchesSetting(value.name, setting)) continue;
    // Such a value is reported but kept out of `seen`, so the next match counts as the one that is
    // read.
    if (value.readerStatus == ERROR_MORE_DATA) {
      Note(text, Quoted(value.storedName) + " (" + TypeName(value.type) + ", " +
                     Bytes(value.data.size()) + ") is skipped: the plug-in reads at most " +
                     std::to_string(SETTING_DATA_CAPACITY) + " bytes of data");
      continue;
    }
    // The reader stops at the first value it cannot enumerate; none here.
    seen.push_back(&value);
  }
  if (seen.empty()) return;
  const KeyValue& read = *seen.front();
  // The remaining notes describe only the first match. The spelling note is for a single match, as
  // the list of several names already shows how each is spelled.
  if (seen.size() > 1) {
    std::string names;
    for (const KeyValue* value : seen)
      names += (names.empty() ? "" : ", ") + Quoted(value->storedName);
    Note(text, std::to_string(seen.size()) + " values match " + name + ": " + names +
                   "; the first in enumeration order, " + Quoted(read.storedName) + ", is read");
  } else if (read.storedName != Widen(name)) {
    Note(text, std::string(name) + " is read from " + Quoted(read.storedName) +
                   " (the name matches only without regard to case)");
  }
  // Both the type and the size must fit: a REG_DWORD with two bytes of data also gets the note,
  // along with the number its bytes come to.
  if (read.type != REG_DWORD || read.data.size() != 4) {
    Note(text, std::string(name) + " is " + TypeName(read.type) + " " + DataText(read) +
                   ", not a 4-byte REG_DWORD: reads as " + std::to_string(ReadsAs(read)));
  }
}

// On 64-bit Windows a 64-bit program (the registry editor among them) writes
// to the other view, which the 32-bit plug-in never reads.
bool OtherViewHasValues(const std::string& path) {
  BOOL wow64 = FALSE;
  // Only a 32-bit process on 64-bit Windows goes on. On 32-bit Windows there is a single view, and
  // looking again would report the plug-in's own values as the other view's.
  if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD values = 0;
  // Only the number of values is asked for, so a key with nothing but subkeys gives no note. A key
  // that cannot be opened or queried gives none either.
  const LONG status = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       &values, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && values > 0;
}

}  // namespace

std::string ShowHeader() {
  return std::string(kLocalMachineName) + "\\" + SlotsParentPath() +
         " (32-bit view, the one the plug-in reads)\n";
}

// The first line is the slot's numbers, and the notes follow in a fixed order: the key, the other
// view, each setting, skipped names, then the bands.
std::string ShowSlot(uint32_t slot) {
  const SlotNumbers numbers = ReadSlotNumbers(slot);
  std::string text = "slot " + std::to_string(slot) + ":";
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    text += std::string(" ") + kSettingNames[i] + "=" + std::to_string(numbers.value[i]);
  }
  text += "\n";

  const KeyContents key = ReadKeyContents(SlotKeyPath(slot));
  // A missing key is an ordinary state and is worded apart from one that exists but cannot be
  // opened, where the system's reason is given.
  if (key.openStatus == ERROR_FILE_NOT_FOUND) {
    Note(&text, "no key " + std::string(kLocalMachineName) + "\\" + SlotKeyPath(slot) +
                    ": every setting reads as 0");
  } else if (key.openStatus != ERROR_SUCCESS) {
    Note(&text, "the key cannot be read (" + SystemErrorText(key.openStatus) +
                    "): the plug-in reads every setting as 0");
  }
  if (OtherViewHasValues(SlotKeyPath(slot))) {
    Note(&text,
         "the 64-bit view has values in this key too (a 64-bit program wrote them); the "
         "plug-in never reads them");
  }
  const uint32_t leftOnTop = numbers.value[SETTING_LEFT_ON_TOP];
  for (uint32_t i = 0; i < CONFIG_SETTING_COUNT; ++i) {
    SettingNotes(key, i, &text);
    // Uses the number the plug-in reads, so a string value "1", which reads as 49, gets this note
    // after the one on its type.
    if (i == SETTING_LEFT_ON_TOP && leftOnTop > 1) {
      Note(&text, "LeftOnTop is " + std::to_string(leftOnTop) +
                      ": any value but 0 puts the left eye on top");
    }
  }
  for (const KeyValue& value : key.values) {
    // ERROR_MORE_DATA can mean too long a name or too much data, and the name's length tells them
    // apart. The capacity includes the terminator, so a name of exactly that many characters is
    // already too long.
    if (value.readerStatus == ERROR_MORE_DATA && value.name.size() >= SETTING_NAME_CAPACITY) {
      Note(&text, "a value named " + Quoted(value.storedName) + " (" +
                      std::to_string(value.name.size()) +
                      " characters) is skipped: the plug-in reads names of at most " +
                      std::to_string(SETTING_NAME_CAPACITY - 1) + " characters");
    }
  }

  // Summed in 64 bits, because the registry can hold any 32-bit number in each band, and a wrapped
  // sum could look as if it fitted.
  uint64_t bands = 0;
  for (uint32_t i = SETTING_FIRST_BAND; i < CONFIG_SETTING_COUNT; ++i) bands += numbers.value[i];
  if (bands > kMaxFrameRows) {
    Note(&text, "the bands add up to " + std::to_string(bands) +
                    " rows, more than the tallest frame the plug-in composes (" +
                    std::to_string(kMaxFrameRows) + "): every frame is handed back unchanged");
  } else if (bands == kMaxFrameRows) {
    Note(&text, "the bands add up to " + std::to_string(bands) +
                    " rows: every frame of fewer rows is handed back unchanged, and a " +
                    std::to_string(kMaxFrameRows) + "-row frame comes out all black");
  }
  return text;
}
