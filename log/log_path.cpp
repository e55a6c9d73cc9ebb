/*
 * Judges whether a folder can hold the log, and builds the names that go into it. The folder's
 * text is checked first, and the disk is asked only about text that passed. That check leaves room
 * for the shortest file name, because the real one depends on the stem and process id;
 * FormatLogFilePath therefore measures the finished path again. Nothing is kept between calls, and
 * results go into buffers the caller supplies.
 */
#include "log/log_path.h"

#include "log/log_text.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsFileNameByte(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// `word` must be in upper case, as only `text` is folded. The lengths must match too: "CO" against
// "CON" fails at the final test.
bool EqualsNoCase(const char* text, uint32_t length, const char* word) {
  for (uint32_t i = 0; i < length; ++i) {
    if (word[i] == '\0' || Upper(text[i]) != word[i]) return false;
  }
  return word[length] == '\0';
}

// Bytes of the folder's root: "X:\" or "\\server\share" and its separator;
// 0 when it has none of these.
uint32_t RootLength(const char* folder) {
  // Each test runs only if the one before it held, so a short text is not read past its
  // terminator. "C:" and "C:logs" have no separator in third place and count as having no root.
  if (IsLetter(folder[0]) && folder[1] == ':' && IsSeparator(folder[2])) return 3;
  if (!IsSeparator(folder[0]) || !IsSeparator(folder[1])) return 0;
  uint32_t i = 2;
  const uint32_t server = i;
  while (folder[i] != '\0' && !IsSeparator(folder[i])) ++i;
  if (i == server || folder[i] == '\0') return 0;
  const uint32_t share = ++i;
  while (folder[i] != '\0' && !IsSeparator(folder[i])) ++i;
  if (i == share) return 0;
  // For "\\srv\logs\a" the share ends at index 10 and the root is 11 bytes; for "\\srv\logs" it is
  // the whole 10.
  return folder[i] == '\0' ? i : i + 1;
}

// The shortest name the log gives a file: a one-byte stem, the date, the
// time, a one-digit process id and ".log". The name itself is checked
// again once it is known.
constexpr uint32_t kShortestFileName = 1 + 17 + 1 + 4;

}  // namespace

const char* LogFolderProblemToString(LogFolderProblem problem) {
  switch (problem) {
    case LOG_FOLDER_USABLE:
      return "usable";
    case LOG_FOLDER_RELATIVE:
      return "relative";
    case LOG_FOLDER_DEVICE_PATH:
      return "device-path";
    case LOG_FOLDER_RESERVED_NAME:
      return "reserved-name";
    case LOG_FOLDER_TOO_LONG:
      return "too-long";
    case LOG_FOLDER_MISSING:
      return "missing";
    case LOG_FOLDER_NOT_A_FOLDER:
      return "not-a-folder";
    case LOG_FOLDER_UNREACHABLE:
      return "unreachable";
    case LOG_FOLDER_NO_DEFAULT:
      return "no-default-folder";
    case LOG_FOLDER_UNREADABLE:
      return "folder-value-unreadable";
    case LOG_FOLDER_CREATE_FAILED:
      return "create-failed";
    case LOG_FOLDER_NAMES_TAKEN:
      return "names-taken";
    case LOG_FOLDER_WRITE_FAILED:
      return "write-failed";
    case LOG_FOLDER_SIZE_LIMIT:
      return "size-limit";
  }
  return "unknown";
}

// Only the part before the first dot counts, so "nul.tar.gz" is reserved, and so is "CON .txt"
// once its space is dropped. "COM0" and "COM10" are not.
bool IsReservedDeviceName(const char* name, uint32_t length) {
  uint32_t base = 0;
  while (base < length && name[base] != '.') ++base;
  // Windows also ignores spaces at the end of the base name.
  while (base > 0 && name[base - 1] == ' ') --base;
  static const char* const kThree[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* word : kThree) {
    if (EqualsNoCase(name, base, word)) return true;
  }
  if (base == 4 && name[3] >= '1' && name[3] <= '9') {
    return EqualsNoCase(name, 3, "COM") || EqualsNoCase(name, 3, "LPT");
  }
  return false;
}

// Counting bytes would refuse paths that fit: a two-byte letter is one character here, and a
// four-byte sequence is two.
uint32_t PathCharacters(const char* path) {
  uint32_t characters = 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(path); *p != 0; ++p) {
    if ((*p & 0xC0) == 0x80) continue;  // continuation bytes belong to their lead
    characters += *p >= 0xF0 ? 2 : 1;   // past the basic plane: a surrogate pair
  }
  return characters;
}

LogFolderProblem CheckLogFolderText(const char* folder) {
  // Must come before RootLength, which would accept "\\?\C:\logs" as server "?" and share "C:".
  // The fourth character is tested so that a server whose name merely starts with a dot is not
  // taken for a device path.
  if (IsSeparator(folder[0]) && IsSeparator(folder[1]) && (folder[2] == '?' || folder[2] == '.') &&
      (folder[3] == '\0' || IsSeparator(folder[3]))) {
    return LOG_FOLDER_DEVICE_PATH;
  }
  const uint32_t root = RootLength(folder);
  if (root == 0) return LOG_FOLDER_RELATIVE;
  // Every component, the UNC server and share included.
  uint32_t start = folder[0] == folder[1] && IsSeparator(folder[0]) ? 2 : 0;
  // A colon ends a component as well, so "nul" is found in "C:\logs\nul:x". Doubled or trailing
  // separators give empty components, which are skipped.
  for (uint32_t i = start;; ++i) {
    if (folder[i] == '\0' || IsSeparator(folder[i]) || folder[i] == ':') {
      if (i > start && IsReservedDeviceName(folder + start, i - start)) {
        return LOG_FOLDER_RESERVED_NAME;
      }
      if (folder[i] == '\0') break;
      start = i + 1;
    }
  }
  uint32_t length = 0;
  while (folder[length] != '\0') ++length;
  // A root was found, so the folder is not empty and length - 1 is valid. The shortest name takes
  // 23 characters, so a folder may have 236 with its separator, or 235 without.
  const uint32_t separator = IsSeparator(folder[length - 1]) ? 0 : 1;
  if (PathCharacters(folder) + separator + kShortestFileName > LOG_PATH_MAX_CHARACTERS) {
    return LOG_FOLDER_TOO_LONG;
  }
  return LOG_FOLDER_USABLE;
}

LogFolderProblem CheckLogFolder(const char* folder) {
  const LogFolderProblem problem = CheckLogFolderText(folder);
  if (problem != LOG_FOLDER_USABLE) return problem;
  switch (InspectPath(folder)) {
    case PATH_FOLDER:
      return LOG_FOLDER_USABLE;
    case PATH_MISSING:
      return LOG_FOLDER_MISSING;
    case PATH_FILE:
      return LOG_FOLDER_NOT_A_FOLDER;
    case PATH_UNREACHABLE:
      break;
  }
  return LOG_FOLDER_UNREACHABLE;
}

void LogExecutableStem(const char* executable, char* stem) {
  uint32_t length = 0;
  while (executable[length] != '\0') ++length;
  // The length test keeps the pointer from going before the name. "game.exe" becomes "game", and
  // ".exe" alone becomes empty and ends up as "_".
  if (length >= 4 && EqualsNoCase(executable + length - 4, 4, ".EXE")) length -= 4;
  // Cutting may split a UTF-8 sequence, which does no harm because its bytes all become '_' below.
  // The reserved-name test then sees the shortened name.
  if (length > LOG_EXE_STEM_MAX) length = LOG_EXE_STEM_MAX;
  const bool prefix =
      length == 0 || executable[0] == '.' || IsReservedDeviceName(executable, length);
  uint32_t out = 0;
  if (prefix) stem[out++] = '_';
  for (uint32_t i = 0; i < length; ++i) {
    stem[out++] = IsFileNameByte(executable[i]) ? executable[i] : '_';
  }
  stem[out] = '\0';
}

bool FormatLogFilePath(const char* folder, const char* stem, const CalendarTime& started,
                       uint32_t processId, uint32_t copy, char* path) {
  LogText text = LogTextOver(path, LOG_PATH_CAPACITY);
  LogTextAppend(&text, folder);
  if (text.length == 0 || !IsSeparator(path[text.length - 1])) LogTextAppendChar(&text, '\\');
  LogTextAppend(&text, stem);
  // Writes exactly `count` digits, at most 8: 7 with a count of 2 gives "07". Higher digits are
  // dropped.
  const auto digits = [&](uint32_t value, uint32_t count) {
    char reversed[8];
    for (uint32_t i = 0; i < count; ++i, value /= 10)
      reversed[i] = static_cast<char>('0' + value % 10);
    while (count > 0) LogTextAppendChar(&text, reversed[--count]);
  };
  LogTextAppendChar(&text, '-');
  digits(started.year % 10000, 4);
  digits(started.month, 2);
  digits(started.day, 2);
  LogTextAppendChar(&text, '-');
  digits(started.hour, 2);
  digits(started.minute, 2);
  digits(started.second, 2);
  LogTextAppendChar(&text, '-');
  LogTextAppendDecimal(&text, processId);
  // Process 1234 ends the name with "-1234.log" for copy 1 and "-1234-2.log" for copy 2.
  if (copy > 1) {
    LogTextAppendChar(&text, '-');
    LogTextAppendDecimal(&text, copy);
  }
  LogTextAppend(&text, ".log");
  // The cut flag guards the buffer's bytes, the count guards the character limit. Valid UTF-8
  // needs at most 3 bytes per UTF-16 unit, so a path within 259 characters takes at most 777 bytes
  // and is not cut. On false, `path` still holds the terminated text.
  return !text.cut && PathCharacters(path) <= LOG_PATH_MAX_CHARACTERS;
}
