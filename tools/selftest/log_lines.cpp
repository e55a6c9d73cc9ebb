/*
 * Turns log text into parsed lines and those into the outcome of one frame. Appended bytes wait in
 * partial_ until a newline completes a line; shape, failure and way lines then wait in fresh_
 * until Frame takes the last of them. A frame that left no line is answered from what earlier
 * frames stored under the same shape key, so frames have to be asked for in the order they ran.
 */
#include "tools/selftest/log_lines.h"

#include <cstdio>

namespace {

// Lower-case digits give -1, so "%0a" is a bad escape where "%0A" is a good one.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One value from `line` at `*at`, bare up to the next space or quoted;
// `*at` is left after it.
bool ParseValue(const std::string& line, size_t* at, std::string* value) {
  value->clear();
  size_t i = *at;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] != '%') {
        value->push_back(line[i]);
        continue;
      }
      if (i + 2 >= line.size() || HexDigit(line[i + 1]) < 0 || HexDigit(line[i + 2]) < 0) {
        return false;
      }
      // "%22" gives 2 * 16 + 2 = 34, the double quote. Stepping over both digits leaves the loop's
      // own ++i on the next character.
      value->push_back(char(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2])));
      i += 2;
    }
    if (i >= line.size()) return false;  // no closing quote
    *at = i + 1;
    // Text straight after the closing quote, as in "a"b, makes the line invalid.
    return *at == line.size() || line[*at] == ' ';
  }
  // For the last value find gives npos, which min turns into the line's end.
  const size_t end = std::min(line.find(' ', i), line.size());
  if (end == i) return false;
  value->assign(line, i, end - i);
  *at = end;
  return true;
}

// The cast prints a negative answer as its 32-bit pattern: -1 becomes 0xFFFFFFFF.
std::string Hex32(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::string DescribeLoggedCalls(const LoggedFrame& frame) {
  if (frame.calls.empty() || frame.deviceLocks.empty()) return "";
  return "; " + frame.calls + (frame.calls == "1" ? " runtime call, " : " runtime calls, ") +
         frame.deviceLocks + (frame.deviceLocks == "1" ? " device lock" : " device locks");
}

bool ParseLogLine(const std::string& line, LogLine* parsed) {
  *parsed = LogLine{};
  const size_t timeEnd = line.find(' ');
  if (timeEnd == 0 || timeEnd == std::string::npos) return false;
  const size_t threadEnd = line.find(' ', timeEnd + 1);
  if (threadEnd == timeEnd + 1 || threadEnd == std::string::npos) return false;
  for (size_t i = timeEnd + 1; i < threadEnd; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  size_t at = threadEnd + 1;
  bool first = true;
  while (at < line.size()) {
    const size_t equals = line.find('=', at);
    const size_t space = line.find(' ', at);
    // A space before the '=' means a word without one: in "foo a=1" the space is at 3 and the '='
    // at 5. After the last key, space is npos and the test passes.
    if (equals == std::string::npos || equals == at || equals > space) return false;
    std::string key = line.substr(at, equals - at);
    at = equals + 1;
    std::string value;
    if (!ParseValue(line, &at, &value)) return false;
    if (first) {
      if (key != "event") return false;
      parsed->event = value;
      first = false;
    } else {
      parsed->values.emplace_back(std::move(key), std::move(value));
    }
    if (at < line.size()) ++at;  // the space before the next key
  }
  return !first;
}

const std::string* LogValue(const LogLine& line, const char* key) {
  for (const auto& [name, value] : line.values) {
    if (name == key) return &value;
  }
  return nullptr;
}

void LoggedFrames::Append(const std::string& bytes) {
  partial_ += bytes;
  size_t start = 0;
  for (size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    LogLine line;
    if (!ParseLogLine(partial_.substr(start, end - start), &line)) continue;
    if (line.event == "header") {
      const std::string* version = LogValue(line, "plugin");
      if (version != nullptr) pluginVersion_ = *version;
    } else if (line.event == "shape" || line.event == "failure" || line.event == "way") {
      fresh_.push_back(std::move(line));
    }
  }
  // After "a\nb", start is 2, so "b" stays for the next call to complete.
  partial_.erase(0, start);
}

LoggedFrame LoggedFrames::Frame(const std::string& shapeKey, int32_t answer) {
  // A frame writes at most one shape or failure line: the last one is its.
  if (!fresh_.empty()) {
    const LogLine& line = fresh_.back();
    LoggedFrame frame;
    auto get = [&](const char* key, std::string* out) {
      if (const std::string* value = LogValue(line, key)) *out = *value;
    };
    get("way", &frame.way);
    get("answer", &frame.answer);
    get("failed", &frame.failed);
    get("status", &frame.status);
    get("calls", &frame.calls);
    get("device_locks", &frame.deviceLocks);
    const std::string* shape = LogValue(line, "shape");
    if (shape != nullptr) {
      shapeOfKey_[shapeKey] = *shape;
      // A line without a shape value still describes this frame but leaves nothing for later ones.
      outcomes_[*shape].push_back(frame);
    }
    // line and shape point into fresh_, so it is emptied only after their last use.
    fresh_.clear();
    return frame;
  }
  const auto shape = shapeOfKey_.find(shapeKey);
  if (shape != shapeOfKey_.end()) {
    const std::vector<LoggedFrame>& had = outcomes_[shape->second];
    // Answers are compared as text, so this has to print them as the log does.
    const std::string logged = Hex32(answer);
    // Newest first: of several outcomes with the same answer, the latest is returned.
    for (auto it = had.rbegin(); it != had.rend(); ++it) {
      if (it->answer == logged) return *it;
    }
  }
  return LoggedFrame{};
}
