/*
 * Turns a file held by the software host into checked words. Its bytes are cut at line feeds, each
 * line is parsed on its own, and the results are gathered in file order. The parser anchors time,
 * thread and event with a pattern, then walks the remaining words by hand, since quoted values may
 * hold spaces and escapes. It stops at the first broken rule and hands back a message, which the
 * last step turns into a test failure.
 */
#include "tests/support/log_lines.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/software/software_host.h"

namespace {

// Lower-case digits are refused, so `%0A` is an escape and `%0a` is an error.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsKey(const std::string& key) {
  // These names are matched whole because their capitals would fail the character test below.
  static const char* const kSettingNames[] = {"LeftOnTop", "TopBlackLines", "MidBlackLines",
                                              "BottomBlackLines"};
  for (const char* name : kSettingNames) {
    if (key == name) return true;
  }
  // An empty key, as in ` =5`, would otherwise skip the loop and pass.
  if (key.empty()) return false;
  for (char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace

bool ParseLogLine(const std::string& line, LogWords* words, std::string* error) {
  *words = LogWords{};
  static const std::regex kStart(
      R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z) (\d+) event=([a-z]+)(.*)$)");
  std::smatch match;
  // The pattern has to cover the whole line, and its `.` does not match a carriage return, so a
  // line holding one fails here rather than at the control byte check.
  if (!std::regex_match(line, match, kStart)) {
    *error = "no time, thread and event at the start";
    return false;
  }
  words->time = match[1];
  words->thread = static_cast<uint32_t>(std::stoul(match[2]));
  words->event = match[3];
  const std::string rest = match[4];
  size_t i = 0;
  while (i < rest.size()) {
    // Both value branches leave `i` on the space before the next word or at the end, so each pass
    // starts on a space.
    if (rest[i] != ' ') {
      *error = "no space before a word at " + std::to_string(i);
      return false;
    }
    ++i;
    // The search crosses spaces: in ` a b=1` the key comes out as `a b`, which IsKey refuses.
    const size_t equals = rest.find('=', i);
    if (equals == std::string::npos) {
      *error = "a word without '='";
      return false;
    }
    const std::string key = rest.substr(i, equals - i);
    if (!IsKey(key)) {
      *error = "bad key '" + key + "'";
      return false;
    }
    i = equals + 1;
    std::string value;
    if (i < rest.size() && rest[i] == '"') {
      ++i;
      for (;; ++i) {
        if (i >= rest.size()) {
          *error = "unclosed quote";
          return false;
        }
        const unsigned char c = static_cast<unsigned char>(rest[i]);
        if (c == '"') break;
        // Bytes from 0x80 up are accepted inside quotes but not in a bare value. Through a signed
        // char they would compare as below 0x20.
        if (c < 0x20 || c == 0x7F) {
          *error = "raw control byte";
          return false;
        }
        if (c == '%') {
          if (i + 2 >= rest.size() || !IsHex(rest[i + 1]) || !IsHex(rest[i + 2])) {
            *error = "bad escape";
            return false;
          }
          value.push_back(static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16)));
          // Skips the two digits; the loop's own step passes the '%'.
          i += 2;
          continue;
        }
        value.push_back(static_cast<char>(c));
      }
      ++i;
      if (i < rest.size() && rest[i] != ' ') {
        *error = "no space after a quoted value";
        return false;
      }
    } else {
      while (i < rest.size() && rest[i] != ' ') {
        const unsigned char c = static_cast<unsigned char>(rest[i]);
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '%') {
          *error = "a bare value with a byte that needs quotes";
          return false;
        }
        value.push_back(static_cast<char>(c));
        ++i;
      }
      // An empty value has to be written as `key=""`.
      if (value.empty()) {
        *error = "an empty bare value";
        return false;
      }
    }
    // A note also reaches the assignment below, so a later one replaces the earlier in `values`
    // while `notes` keeps both.
    if (key == "note") {
      words->notes.push_back(value);
    } else if (words->values.count(key) != 0) {
      *error = "key '" + key + "' twice";
      return false;
    }
    words->values[key] = value;
  }
  return true;
}

std::vector<std::string> SoftFileLines(uint32_t index, bool* complete) {
  size_t size = 0;
  const uint8_t* bytes = SoftFileBytes(index, &size);
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  std::vector<std::string> lines;
  size_t start = 0;
  // "a\nb" gives "a" and "b" and is incomplete; an empty file gives no lines and is complete.
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      if (complete != nullptr) *complete = false;
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (complete != nullptr) *complete = true;
  return lines;
}

std::vector<LogWords> SoftFileEvents(uint32_t index) {
  std::vector<LogWords> events;
  bool complete = false;
  for (const std::string& line : SoftFileLines(index, &complete)) {
    LogWords words;
    std::string error;
    EXPECT_TRUE(ParseLogLine(line, &words, &error)) << error << ": " << line;
    // The added 1 counts the line feed stripped by SoftFileLines, so the limit of 2048 bytes
    // includes it.
    EXPECT_LE(line.size() + 1, 2048u) << line;
    // A line that failed is still added, with the words read before the fault.
    events.push_back(words);
  }
  EXPECT_TRUE(complete) << "the file ends inside a line";
  return events;
}
