// The registry file reader: each kind of value line, the text encodings, the
// import's effects on the software registry, and the lines it refuses.
#include "tools/common/reg_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/software/software_host.h"
#include "settings/registry_reader.h"
#include "tools/preview/reg_apply.h"

namespace {

constexpr char kHeader5[] = "Windows Registry Editor Version 5.00\r\n\r\n";
constexpr char kKeyLine[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0]\r\n";

// The length comes from the string and not from a terminator, so a NUL inside the text reaches the
// parser.
RegParseResult Parse(const std::string& text, RegFile* file, RegParseError* error) {
  return ParseRegFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), file, error);
}

struct ValueCase {
  const char* line;
  const char* name;
  // The registry's own type numbers: 0 none, 1 string, 2 expandable string, 3 binary, 4 dword, 7
  // multiple strings, 11 qword.
  uint32_t type;
  std::vector<uint8_t> data;
};

TEST(ParseRegFile, ValueLinesGiveTheirNameTypeAndBytes) {
  // A dword is stored little-endian and short digits are padded on the left, so 1f becomes 1F 00
  // 00 00. An empty string still holds its closing zero, but an empty hex list holds no bytes. The
  // bytes 41,04 are the single UTF-16 character U+0441, which has no one-byte form here and
  // becomes a question mark.
  const ValueCase cases[] = {
      {"\"LeftOnTop\"=dword:00000001", "LeftOnTop", 4, {1, 0, 0, 0}},
      {"\"A\"=dword:DEADbeef", "A", 4, {0xEF, 0xBE, 0xAD, 0xDE}},
      {"\"A\"=dword:1f", "A", 4, {0x1F, 0, 0, 0}},
      {"\"A\"=\"12\"", "A", 1, {'1', '2', 0}},
      {"\"A\"=\"\"", "A", 1, {0}},
      {"\"Q\\\"uo\\\\te\"=\"x\\\"y\\\\\"", "Q\"uo\\te", 1, {'x', '"', 'y', '\\', 0}},
      {"@=\"default\"", "", 1, {'d', 'e', 'f', 'a', 'u', 'l', 't', 0}},
      {"\"A\"=hex:01,ff,7A", "A", 3, {0x01, 0xFF, 0x7A}},
      {"\"A\"=hex:", "A", 3, {}},
      {"\"A\"=hex(0):", "A", 0, {}},
      {"\"A\"=hex(4):0c,00,00,00", "A", 4, {12, 0, 0, 0}},
      {"\"A\"=hex(b):01,02,03,04,05,06,07,08", "A", 11, {1, 2, 3, 4, 5, 6, 7, 8}},
      // String types are stored as UTF-16LE in version 5.00 files and come
      // out of the ANSI functions one byte a character.
      {"\"A\"=hex(2):31,00,32,00,00,00", "A", 2, {'1', '2', 0}},
      {"\"A\"=hex(7):61,00,00,00,62,00,00,00,00,00", "A", 7, {'a', 0, 'b', 0, 0}},
      {"\"A\"=hex(1):41,04,00,00", "A", 1, {'?', 0}},
      {"\"A\" = dword:2", "A", 4, {2, 0, 0, 0}},
      {"\"A\"=hex:01,\\\r\n  02,\\\r\n  03", "A", 3, {1, 2, 3}},
      {"\"Path\"=\"C:\\\\\"", "Path", 1, {'C', ':', '\\', 0}},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.line);
    RegFile file;
    RegParseError error;
    ASSERT_EQ(Parse(std::string(kHeader5) + kKeyLine + c.line + "\r\n", &file, &error),
              REG_PARSE_OK)
        << error.line << ": " << error.message;
    // The key line is an operation of its own and comes first, so the value under test is the
    // second.
    ASSERT_EQ(file.operations.size(), 2u);
    const RegOperation& op = file.operations[1];
    EXPECT_EQ(op.kind, REG_OP_SET_VALUE);
    // A value continued over several lines reports the line it starts on, which is 4 for the
    // three-line hex value too.
    EXPECT_EQ(op.line, 4u);
    EXPECT_EQ(op.root, REG_ROOT_LOCAL_MACHINE);
    EXPECT_EQ(op.keyPath, "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0");
    EXPECT_EQ(op.name, c.name);
    EXPECT_EQ(op.type, c.type);
    EXPECT_EQ(op.data, c.data);
  }
}

// The same type hex(2) is one byte a character in this older format, so 31,32,00 stays three bytes
// instead of being paired into UTF-16 units.
TEST(ParseRegFile, Regedit4KeepsStringTypesAsTheyAre) {
  RegFile file;
  RegParseError error;
  ASSERT_EQ(Parse("REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"A\"=hex(2):31,32,00\n", &file, &error),
            REG_PARSE_OK);
  EXPECT_EQ(file.version, 4u);
  ASSERT_EQ(file.operations.size(), 2u);
  EXPECT_EQ(file.operations[0].root, REG_ROOT_CURRENT_USER);
  EXPECT_EQ(file.operations[1].data, (std::vector<uint8_t>{'1', '2', 0}));
}

// Each character becomes its own low byte and a zero, which is right for text up to 0xFF such as
// the accented letter below.
std::vector<uint8_t> Utf16(const std::string& text, bool byteOrderMark) {
  std::vector<uint8_t> bytes;
  if (byteOrderMark) bytes = {0xFF, 0xFE};
  for (unsigned char c : text) {
    bytes.push_back(c);
    bytes.push_back(0);
  }
  return bytes;
}

TEST(ParseRegFile, ReadsUtf16AndUtf8TextWithTheirMarks) {
  const std::string text = std::string(kHeader5) + kKeyLine + "\"Caf\xE9\"=\"\xE9\"\r\n";
  RegFile file;
  RegParseError error;
  // In UTF-16 the accented letter is the two bytes E9 00, and it must come out as the single byte
  // E9.
  std::vector<uint8_t> utf16 = Utf16(text, true);
  ASSERT_EQ(ParseRegFile(utf16.data(), utf16.size(), &file, &error), REG_PARSE_OK) << error.message;
  EXPECT_EQ(file.operations[1].name, "Caf\xE9");

  // The accented letter is C3 A9 in UTF-8 and must give the same one-byte name as the UTF-16 text.
  // E2 82 AC is a character with no one-byte form.
  const std::string utf8 =
      "\xEF\xBB\xBF" + std::string(kHeader5) + kKeyLine + "\"Caf\xC3\xA9\"=\"\xE2\x82\xAC\"\r\n";
  // The RegFile still holds the first parse, and its second operation had the data E9 00. The
  // check on the data below therefore also shows that a parse replaces the earlier operations and
  // does not add to them.
  ASSERT_EQ(Parse(utf8, &file, &error), REG_PARSE_OK) << error.message;
  EXPECT_EQ(file.operations[1].name, "Caf\xE9");
  EXPECT_EQ(file.operations[1].data, (std::vector<uint8_t>{'?', 0}));  // the euro sign
}

struct ErrorCase {
  const char* label;
  std::vector<uint8_t> bytes;
  RegParseResult result;
  // Counted from 1. It is 0 where the bytes cannot be turned into text, as there are no lines to
  // count yet.
  uint32_t line;
  const char* message;  // part of the message
};

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> WithKey(const std::string& lines) {
  return Bytes(std::string(kHeader5) + kKeyLine + lines);
}

TEST(ParseRegFile, RefusesWhatTheEditorWouldNotImportWithTheLineNumber) {
  const ErrorCase cases[] = {
      {"empty file", {}, REG_PARSE_BAD_HEADER, 1, "first line"},
      {"no header", Bytes("[HKEY_LOCAL_MACHINE\\A]\n"), REG_PARSE_BAD_HEADER, 1, "first line"},
      {"old header", Bytes("Windows Registry Editor Version 4.00\n"), REG_PARSE_BAD_HEADER, 1,
       "REGEDIT4"},
      {"value before any key", Bytes("REGEDIT4\n\n\"A\"=dword:1\n"), REG_PARSE_BAD_LINE, 3,
       "outside a key"},
      {"value after a key deletion", Bytes("REGEDIT4\n[-HKEY_LOCAL_MACHINE\\A]\n\"A\"=dword:1\n"),
       REG_PARSE_BAD_LINE, 3, "outside a key"},
      {"unknown root", Bytes("REGEDIT4\n[HKEY_LOCAL\\A]\n"), REG_PARSE_BAD_LINE, 2, "root"},
      {"root deletion", Bytes("REGEDIT4\n[-HKEY_LOCAL_MACHINE]\n"), REG_PARSE_BAD_LINE, 2,
       "cannot be deleted"},
      {"empty key part", Bytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\\\\B]\n"), REG_PARSE_BAD_LINE, 2,
       "empty part"},
      {"unclosed key", Bytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n"), REG_PARSE_BAD_LINE, 2, "]"},
      {"text after key", Bytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A] x\n"), REG_PARSE_BAD_LINE, 2,
       "]"},
      {"stray line", WithKey("LeftOnTop=1\r\n"), REG_PARSE_BAD_LINE, 4, "neither"},
      {"dword of nine digits", WithKey("\"A\"=dword:000000001\r\n"), REG_PARSE_BAD_LINE, 4,
       "1 to 8 hex digits"},
      {"dword without digits", WithKey("\"A\"=dword:\r\n"), REG_PARSE_BAD_LINE, 4, "dword:"},
      {"dword not hex", WithKey("\"A\"=dword:12g\r\n"), REG_PARSE_BAD_LINE, 4, "dword:"},
      {"unknown data kind", WithKey("\"A\"=qword:1\r\n"), REG_PARSE_BAD_LINE, 4, "value data"},
      {"odd hex digit", WithKey("\"A\"=hex:01,2\r\n"), REG_PARSE_BAD_LINE, 4, "two-digit"},
      {"hex without commas", WithKey("\"A\"=hex:0102\r\n"), REG_PARSE_BAD_LINE, 4, "commas"},
      {"hex type unclosed", WithKey("\"A\"=hex(2:00\r\n"), REG_PARSE_BAD_LINE, 4, "hex(N)"},
      {"broken continuation", WithKey("\"B\"=dword:1\r\n\"A\"=hex:01,\\\r\n  zz\r\n"),
       REG_PARSE_BAD_LINE, 5, "two-digit"},
      {"unclosed name", WithKey("\"A=dword:1\r\n"), REG_PARSE_BAD_LINE, 4, "closing quote"},
      {"unclosed string", WithKey("\"A\"=\"abc\r\n"), REG_PARSE_BAD_LINE, 4, "closing quote"},
      {"unknown escape", WithKey("\"A\"=\"a\\n\"\r\n"), REG_PARSE_BAD_LINE, 4, "escape"},
      {"text after string", WithKey("\"A\"=\"a\" ; note\r\n"), REG_PARSE_BAD_LINE, 4, "after"},
      {"no equals sign", WithKey("\"A\" dword:1\r\n"), REG_PARSE_BAD_LINE, 4, "'='"},
      {"NUL in the text", WithKey(std::string("\"A\"=\"a\0b\"\r\n", 11)), REG_PARSE_BAD_ENCODING, 4,
       "NUL"},
      {"odd UTF-16 length", {0xFF, 0xFE, 'R', 0, 'E'}, REG_PARSE_BAD_ENCODING, 0, "odd"},
      {"lone surrogate", {0xFF, 0xFE, 0x00, 0xD8, 'R', 0}, REG_PARSE_BAD_ENCODING, 0, "surrogate"},
      {"bad UTF-8", {0xEF, 0xBB, 0xBF, 'R', 0xC3, 'E'}, REG_PARSE_BAD_ENCODING, 0, "UTF-8"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.label);
    RegFile file;
    RegParseError error;
    EXPECT_EQ(ParseRegFile(c.bytes.data(), c.bytes.size(), &file, &error), c.result);
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
  }
}

// Returns 0xBAD when the setting cannot be read. It is both the starting value and the default
// passed on, and no value in the import equals it, so a missing setting cannot be confused with a
// stored one.
uint32_t ReadSetting(const char* path, const char* name) {
  uint32_t value = 0xBAD;
  ReadDwordSetting(RegistryLocalMachine(), path, name, &value, 0xBAD);
  return value;
}

TEST(ApplyRegFile, ImportCreatesReplacesAndDeletesAsTheEditorDoes) {
  // The order matters: slot 1 and a key below it are created and then deleted together, through a
  // path in another letter case. Slot 10 follows to show that deleting the key ending in 1 is not
  // a match on leading text. The last key lies under the current user and not the local machine.
  const std::string text =
      "REGEDIT4\n"
      "; comment lines and blank lines are skipped\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0]\n"
      "\"Padding\"=hex:11,22,33,44,55\n"
      "\"TopBlackLines\"=dword:7\n"
      "\"LeftOnTop\"=dword:1\n"
      "\"TOPBLACKLINES\"=hex:09\n"  // replaces in place: same name in another case
      "\"LeftOnTop\"=-\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\1]\n"
      "\"MidBlackLines\"=dword:4\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\1\\Below]\n"
      "\"MidBlackLines\"=dword:5\n"
      "[-hkey_local_machine\\software\\zqk\\vantrel\\orkas\\1]\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\10]\n"
      "\"MidBlackLines\"=dword:6\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\ZQK\\VANTREL\\ORKAS\\2]\n"
      "\"MidBlackLines\"=dword:8\n";
  RegFile file;
  RegParseError error;
  ASSERT_EQ(Parse(text, &file, &error), REG_PARSE_OK) << error.line << ": " << error.message;
  // The import starts from an empty registry, so this value must be gone afterwards.
  SoftRegistrySetDword("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\3", "LeftOnTop", 1);  // cleared first

  const RegApplySummary summary = ApplyRegFileToSoftRegistry(file);
  // The counts describe what is left at the end, not the lines applied: the keys of slots 0 and
  // 10, with Padding and TopBlackLines in the first and MidBlackLines in the second. The two
  // operations on the other root are the current user's key line and its value.
  EXPECT_EQ(summary.keysWritten, 2u);
  EXPECT_EQ(summary.valuesWritten, 3u);
  EXPECT_EQ(summary.otherRootOperations, 2u);
  // TopBlackLines holds the one byte of the value that replaced it, in place
  // after the five-byte value.
  EXPECT_EQ(ReadSetting("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0", "TopBlackLines"), 9u);
  EXPECT_EQ(ReadSetting("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\0", "LeftOnTop"), 0xBADu);
  EXPECT_EQ(ReadSetting("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\1", "MidBlackLines"), 0xBADu);
  // Deleting a key takes the keys below it along.
  EXPECT_EQ(ReadSetting("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\1\\Below", "MidBlackLines"), 0xBADu);
  EXPECT_EQ(ReadSetting("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\10", "MidBlackLines"), 6u);
  // The value 8 was set for the current user and must not appear under the local machine.
  EXPECT_EQ(ReadSetting("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\2", "MidBlackLines"), 0xBADu);
  EXPECT_EQ(ReadSetting("SOFTWARE\\ZQK\\VANTREL\\ORKAS\\3", "LeftOnTop"), 0xBADu);
  // The software registry is shared by the whole process, so it is emptied for the tests that
  // follow.
  SoftRegistryClear();
}

}  // namespace
