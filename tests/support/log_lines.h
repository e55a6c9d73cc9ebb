// The log's files on the software host read back as lines of words, with
// every rule of a line checked on the way.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct LogWords {
  std::string time;
  uint32_t thread = 0;
  std::string event;
  std::map<std::string, std::string> values;  // unquoted; for `note`, the last
  std::vector<std::string> notes;
  std::string Get(const std::string& key) const {
    const auto found = values.find(key);
    return found == values.end() ? "<missing>" : found->second;
  }
};

// Parses one line without its "\n". False, with `error` saying why, when it
// breaks a rule: the time stamp, the thread, "event=" first, lower-case keys
// (the four setting names aside), a repeated key other than `note`, a bare
// value holding a byte that needs quotes, a quoted one holding a raw '"',
// '%' not followed by two upper-case hex digits, a control byte.
bool ParseLogLine(const std::string& line, LogWords* words, std::string* error);

// The file's lines without their "\n"; `complete` false when the last one
// has none.
std::vector<std::string> SoftFileLines(uint32_t index, bool* complete = nullptr);

// The file's lines parsed; a test failure for each line that breaks a rule.
std::vector<LogWords> SoftFileEvents(uint32_t index);
