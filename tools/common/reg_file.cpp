// Registry file reader: text decoding, then one logical line at a time.
#include "tools/common/reg_file.h"

#include <cstdio>

namespace {

// The registry's own type numbers, spelled out because this file includes no Windows header.
// hex(N): carries the same numbers, so hex(7): gives kRegMultiSz.
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// What the ANSI registry functions give for a character: itself when it fits
// in one Latin-1 byte, '?' otherwise.
char AnsiByte(uint32_t codePoint) { return codePoint < 0x100 ? static_cast<char>(codePoint) : '?'; }

// The file's text as Latin-1 bytes. Returns false, saying why, for text that
// cannot be decoded.
bool DecodeText(const uint8_t* bytes, size_t size, std::string* text, std::string* why) {
  text->clear();
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    if (size % 2 != 0) {
      *why = "UTF-16 text with an odd number of bytes";
      return false;
    }
    // Starts past the mark. The size is even here, so bytes[i + 1] is always inside the buffer.
    for (size_t i = 2; i < size; i += 2) {
      uint32_t unit = bytes[i] | uint32_t{bytes[i + 1]} << 8;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        // bytes[i + 3] is the high byte of the next unit, and DC to DF there makes that unit a low
        // surrogate. 3D D8 00 DE is unit 0xD83D followed by high byte 0xDE, so it is a pair.
        const bool paired = i + 3 < size && bytes[i + 3] >= 0xDC && bytes[i + 3] <= 0xDF;
        if (!paired) {
          *why = "UTF-16 text with a broken surrogate pair";
          return false;
        }
        // Steps over the low half, so the pair gives a single '?'. Left in place, it would be
        // refused on the next round as a low surrogate on its own.
        i += 2;
        unit = 0x10000;  // outside Latin-1; the exact character does not matter
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        *why = "UTF-16 text with a broken surrogate pair";
        return false;
      }
      text->push_back(AnsiByte(unit));
    }
    return true;
  }
  const bool utf8 = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  if (!utf8) {
    text->assign(reinterpret_cast<const char*>(bytes), size);
    return true;
  }
  for (size_t i = 3; i < size;) {
    const uint8_t lead = bytes[i];
    // The top bits of the lead byte give the length of the sequence. A continuation byte in this
    // position matches no case and gets 0, which is refused below.
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
    if (length == 0 || i + length > size) {
      *why = "invalid UTF-8 text";
      return false;
    }
    // The shifted mask keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3,
    // 0x07 for 4. C3 A9 starts as 3 and becomes 3 << 6 | 0x29 = 0xE9, which still fits in Latin-1.
    uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) {
        *why = "invalid UTF-8 text";
        return false;
      }
      codePoint = codePoint << 6 | (bytes[i + k] & 0x3F);
    }
    text->push_back(AnsiByte(codePoint));
    i += length;
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCII letters only and independent of the locale; bytes from 0x80 up compare exactly.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

// `at` may be at or past the end of the text: the bounds check then makes it a plain mismatch.
bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix) {
  for (size_t i = 0; prefix[i] != '\0'; ++i) {
    if (at + i >= text.size() || Upper(text[at + i]) != Upper(prefix[i])) return false;
  }
  return true;
}

void SkipBlanks(const std::string& text, size_t* at) {
  while (*at < text.size() && IsBlank(text[*at])) ++*at;
}

bool OnlyBlanksFrom(const std::string& text, size_t at) {
  SkipBlanks(text, &at);
  return at == text.size();
}

// Reads a quoted string starting at the opening quote; `at` ends past the
// closing quote.
bool ReadQuoted(const std::string& text, size_t* at, std::string* out, std::string* why) {
  // `*at` moves only on success. `out` is filled as the scan goes, so after a failure it holds the
  // part read so far.
  out->clear();
  size_t i = *at + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      *at = i + 1;
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) {
        *why = "unknown escape in a quoted string (only \\\\ and \\\" are allowed)";
        return false;
      }
      out->push_back(text[i + 1]);
      i += 2;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  *why = "quoted string without its closing quote";
  return false;
}

struct RootName {
  const char* name;
  RegRoot root;
};

// Used both ways: ParseKeyLine looks up the root by name, RegRootName the name by root.
constexpr RootName kRoots[] = {
    {"HKEY_LOCAL_MACHINE", REG_ROOT_LOCAL_MACHINE},   {"HKEY_CURRENT_USER", REG_ROOT_CURRENT_USER},
    {"HKEY_CLASSES_ROOT", REG_ROOT_CLASSES_ROOT},     {"HKEY_USERS", REG_ROOT_USERS},
    {"HKEY_CURRENT_CONFIG", REG_ROOT_CURRENT_CONFIG},
};

// "[ROOT\path]" or "[-ROOT\path]" with `at` on the bracket.
bool ParseKeyLine(const std::string& text, size_t at, uint32_t line, RegOperation* op,
                  std::string* why) {
  // The last ']' on the line closes the key, so a path may contain one itself: "[HKEY_USERS\a]b]"
  // has the path "a]b". Only blanks may follow it, so a comment after the bracket makes the line
  // bad.
  const size_t close = text.rfind(']');
  if (close == std::string::npos || close < at || !OnlyBlanksFrom(text, close + 1)) {
    *why = "key line without its closing ']'";
    return false;
  }
  std::string inside = text.substr(at + 1, close - at - 1);
  op->line = line;
  op->kind = REG_OP_CREATE_KEY;
  if (!inside.empty() && inside[0] == '-') {
    op->kind = REG_OP_DELETE_KEY;
    inside.erase(0, 1);
  }
  const size_t slash = inside.find('\\');
  // Without a backslash `slash` is npos, and substr then takes the whole text as the root name.
  const std::string rootName = inside.substr(0, slash);
  bool known = false;
  for (const RootName& root : kRoots) {
    if (SameRegistryName(rootName, root.name)) {
      op->root = root.root;
      known = true;
    }
  }
  if (!known) {
    *why = "key '" + inside + "' is not under a registry root such as HKEY_LOCAL_MACHINE";
    return false;
  }
  op->keyPath = slash == std::string::npos ? std::string() : inside.substr(slash + 1);
  // One closing backslash is forgiven: "HKEY_USERS\A\" gives the path "A". This has to come before
  // the checks below, which look at the path as it will be stored.
  if (!op->keyPath.empty() && op->keyPath.back() == '\\') op->keyPath.pop_back();
  if (op->kind == REG_OP_DELETE_KEY && op->keyPath.empty()) {
    *why = "a registry root cannot be deleted";
    return false;
  }
  // A path that is empty although a backslash was written, as in "[HKEY_USERS\]", is refused,
  // while plain "[HKEY_USERS]" names the root itself and passes.
  if ((slash != std::string::npos && op->keyPath.empty()) ||
      op->keyPath.find("\\\\") != std::string::npos ||
      (!op->keyPath.empty() && op->keyPath[0] == '\\')) {
    *why = "key path '" + inside + "' has an empty part";
    return false;
  }
  return true;
}

// Comma-separated hex bytes from `at` to the end of the logical line.
bool ParseHexBytes(const std::string& text, size_t at, std::vector<uint8_t>* data,
                   std::string* why) {
  data->clear();
  SkipBlanks(text, &at);
  if (at == text.size()) return true;  // an empty list is a value of no bytes
  for (;;) {
    SkipBlanks(text, &at);
    // A position past the end counts as a non-digit, so a list cut off in the middle of a byte
    // fails below instead of reading beyond the text.
    const int high = at < text.size() ? HexDigit(text[at]) : -1;
    const int low = at + 1 < text.size() ? HexDigit(text[at + 1]) : -1;
    if (high < 0 || low < 0) {
      *why = "hex data must be two-digit bytes separated by commas";
      return false;
    }
    data->push_back(static_cast<uint8_t>(high << 4 | low));
    at += 2;
    SkipBlanks(text, &at);
    if (at == text.size()) return true;
    if (text[at] != ',') {
      *why = "hex data must be two-digit bytes separated by commas";
      return false;
    }
    ++at;
    SkipBlanks(text, &at);
    if (at == text.size()) return true;  // a trailing comma closes the list
  }
}

// 1 to 8 hex digits from `at`; `at` ends past them.
bool ParseHexNumber(const std::string& text, size_t* at, uint32_t* value) {
  size_t digits = 0;
  uint32_t number = 0;
  while (*at < text.size() && HexDigit(text[*at]) >= 0) {
    // Refuses the ninth digit before the shift would push the first one out of the 32 bits.
    // `*value` is untouched then, though `*at` has moved.
    if (++digits > 8) return false;
    number = number << 4 | static_cast<uint32_t>(HexDigit(text[*at]));
    ++*at;
  }
  *value = number;
  return digits > 0;
}

// Version 5 files hold the data of string types as UTF-16LE; the ANSI
// functions hand them out one byte per character.
std::vector<uint8_t> Utf16ToAnsi(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> ansi;
  // Takes whole pairs only, so an odd last byte is dropped. 41 00 00 00 becomes 41 00: the
  // terminator shrinks to one byte along with the characters.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    ansi.push_back(static_cast<uint8_t>(AnsiByte(data[i] | uint32_t{data[i + 1]} << 8)));
  }
  return ansi;
}

// `"Name"=...` or `@=...` with `at` on the quote or the '@'.
bool ParseValueLine(const std::string& text, size_t at, uint32_t version, RegOperation* op,
                    std::string* why) {
  // `op` arrives as a copy of the current key's operation. Root, path and line are already right,
  // and only the name, kind, type and data are set here.
  if (text[at] == '@') {
    op->name.clear();
    ++at;
  } else if (!ReadQuoted(text, &at, &op->name, why)) {
    return false;
  }
  SkipBlanks(text, &at);
  if (at >= text.size() || text[at] != '=') {
    *why = "value name not followed by '='";
    return false;
  }
  ++at;
  SkipBlanks(text, &at);
  op->kind = REG_OP_SET_VALUE;
  op->data.clear();
  // The '-' must stand alone. With anything but blanks after it, the line falls through to the
  // error at the end.
  if (at < text.size() && text[at] == '-' && OnlyBlanksFrom(text, at + 1)) {
    op->kind = REG_OP_DELETE_VALUE;
    return true;
  }
  if (at < text.size() && text[at] == '"') {
    std::string value;
    if (!ReadQuoted(text, &at, &value, why)) return false;
    if (!OnlyBlanksFrom(text, at)) {
      *why = "text after the closing quote";
      return false;
    }
    op->type = kRegSz;
    op->data.assign(value.begin(), value.end());
    // The terminating zero is part of the stored data: "ab" gives the three bytes 61 62 00, and an
    // empty string gives one byte.
    op->data.push_back(0);
    return true;
  }
  if (StartsWithNoCase(text, at, "dword:")) {
    at += 6;
    uint32_t number = 0;
    if (!ParseHexNumber(text, &at, &number) || !OnlyBlanksFrom(text, at)) {
      *why = "dword: needs 1 to 8 hex digits";
      return false;
    }
    op->type = kRegDword;
    // Lowest byte first, as a DWORD lies in memory: dword:00000102 gives 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
      op->data.push_back(static_cast<uint8_t>(number >> shift));
    }
    return true;
  }
  if (StartsWithNoCase(text, at, "hex:")) {
    op->type = kRegBinary;
    return ParseHexBytes(text, at + 4, &op->data, why);
  }
  if (StartsWithNoCase(text, at, "hex(")) {
    at += 4;
    uint32_t type = 0;
    if (!ParseHexNumber(text, &at, &type) || at + 1 >= text.size() || text[at] != ')' ||
        text[at + 1] != ':') {
      *why = "hex(N): needs a type of 1 to 8 hex digits";
      return false;
    }
    op->type = type;
    if (!ParseHexBytes(text, at + 2, &op->data, why)) return false;
    // The type number decides, not the contents: in a version 5 file hex(1):41,00 is converted to
    // the single byte 41, while hex(3):41,00 keeps both. REGEDIT4 lists already hold one byte per
    // character and stay as they are.
    const bool stringType = type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
    if (stringType && version == 5) op->data = Utf16ToAnsi(op->data);
    return true;
  }
  *why = "value data must be \"string\", dword:, hex:, hex(N): or -";
  return false;
}

// True when the value line's data is hex: or hex(N):, the only kind that
// may go on over several lines.
bool HoldsHexData(const std::string& text, size_t at) {
  // Walks the same steps as the start of ParseValueLine, but throws the name and the reason away.
  // A malformed line just gives false here, and ParseValueLine reports the error afterwards.
  std::string name;
  std::string why;
  if (text[at] == '@') {
    ++at;
  } else if (!ReadQuoted(text, &at, &name, &why)) {
    return false;
  }
  SkipBlanks(text, &at);
  if (at >= text.size() || text[at] != '=') return false;
  ++at;
  SkipBlanks(text, &at);
  return StartsWithNoCase(text, at, "hex");
}

// The next physical line from `*at`, without its line break.
std::string NextLine(const std::string& text, size_t* at) {
  // After the last line `*at` becomes size + 1, which ends the caller's `at <= size` loop. "a\nb"
  // has size 3, and the calls leave `*at` at 2 and then 4. A text ending in a line break gives one
  // more, empty line.
  const size_t end = text.find('\n', *at);
  const size_t stop = end == std::string::npos ? text.size() : end;
  std::string line = text.substr(*at, stop - *at);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  *at = end == std::string::npos ? text.size() + 1 : end + 1;
  return line;
}

void TrimRight(std::string* line) {
  while (!line->empty() && IsBlank(line->back())) line->pop_back();
}

}  // namespace

const char* RegRootName(RegRoot root) {
  for (const RootName& entry : kRoots) {
    if (entry.root == root) return entry.name;
  }
  return "?";
}

bool SameRegistryName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool IsKeyOrBelow(const std::string& path, const std::string& key) {
  if (key.empty()) return true;
  if (path.size() < key.size()) return false;
  if (!SameRegistryName(path.substr(0, key.size()), key)) return false;
  // The character after the common part must be a backslash, or "A\BC" would count as lying below
  // "A\B".
  return path.size() == key.size() || path[key.size()] == '\\';
}

RegParseResult ParseRegFile(const uint8_t* bytes, size_t size, RegFile* file,
                            RegParseError* error) {
  // Operations are appended as lines are read, so after a failure those from earlier lines remain
  // in `file`.
  file->version = 0;
  file->operations.clear();
  error->line = 0;
  error->message.clear();

  std::string text;
  // `error->line` stays 0, because a decoding failure has no line number yet.
  if (!DecodeText(bytes, size, &text, &error->message)) return REG_PARSE_BAD_ENCODING;

  size_t at = 0;
  uint32_t lineNumber = 0;
  bool haveKey = false;  // a [key] line came last, so values have a home
  // The operation of the latest key line, which serves as the template for the value lines under
  // it.
  RegOperation current{};
  while (at <= text.size()) {
    std::string line = NextLine(text, &at);
    ++lineNumber;
    // Continuation lines move `lineNumber` on, while a value and its errors are reported at the
    // line where it starts.
    const uint32_t startLine = lineNumber;
    if (line.find('\0') != std::string::npos) {
      error->line = lineNumber;
      error->message = "NUL character in the text";
      return REG_PARSE_BAD_ENCODING;
    }
    TrimRight(&line);
    // The header must match exactly, letter case included, and must be the very first line: no
    // blank line or comment may precede it. Trailing blanks are already trimmed.
    if (lineNumber == 1) {
      if (line == "Windows Registry Editor Version 5.00") {
        file->version = 5;
      } else if (line == "REGEDIT4") {
        file->version = 4;
      } else {
        error->line = 1;
        error->message =
            "not a registry file: the first line must be 'Windows Registry Editor Version "
            "5.00' or 'REGEDIT4'";
        return REG_PARSE_BAD_HEADER;
      }
      continue;
    }
    size_t start = 0;
    SkipBlanks(line, &start);
    if (start == line.size() || line[start] == ';') continue;

    std::string why;
    if (line[start] == '[') {
      if (!ParseKeyLine(line, start, lineNumber, &current, &why)) {
        error->line = lineNumber;
        error->message = why;
        return REG_PARSE_BAD_LINE;
      }
      // After a [-key] line there is no key to hold values, so a value line is an error until the
      // next [key].
      haveKey = current.kind == REG_OP_CREATE_KEY;
      // ParseKeyLine does not set these three fields. Key operations carry them empty, and so do
      // the copies made for values.
      current.name.clear();
      current.type = 0;
      current.data.clear();
      file->operations.push_back(current);
      continue;
    }
    if (line[start] != '"' && line[start] != '@') {
      error->line = lineNumber;
      error->message = "neither a [key] nor a \"Name\"= value line";
      return REG_PARSE_BAD_LINE;
    }
    // A hex list may go on over further lines, each but the last ending in
    // a backslash.
    while (!line.empty() && line.back() == '\\' && HoldsHexData(line, start) && at <= text.size()) {
      // The backslash goes and the next line is joined without its indentation: "hex:01,\" and "
      // 02" become "hex:01,02". At the end of the text the loop stops with the backslash still
      // there, and ParseHexBytes refuses it.
      line.pop_back();
      std::string next = NextLine(text, &at);
      ++lineNumber;
      if (next.find('\0') != std::string::npos) {
        error->line = lineNumber;
        error->message = "NUL character in the text";
        return REG_PARSE_BAD_ENCODING;
      }
      TrimRight(&next);
      size_t nextStart = 0;
      SkipBlanks(next, &nextStart);
      line += next.substr(nextStart);
    }
    if (!haveKey) {
      error->line = startLine;
      error->message = "value outside a key: a [key] line must come first";
      return REG_PARSE_BAD_LINE;
    }
    // The copy brings the root and key path along and leaves `current` unchanged for the next
    // value.
    RegOperation value = current;
    value.line = startLine;
    if (!ParseValueLine(line, start, file->version, &value, &why)) {
      error->line = startLine;
      error->message = why;
      return REG_PARSE_BAD_LINE;
    }
    file->operations.push_back(value);
  }
  return REG_PARSE_OK;
}
