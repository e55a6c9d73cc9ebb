// The plug-in's log as the self-test reads it back: lines of
// `<time> <thread> event=<kind> key=value ...`, a value bare or in double
// quotes with %XX for '"', '%' and control bytes; and which way each frame
// was composed, with its runtime calls and device locks, from the `shape`,
// `failure` or `way` line the frame wrote.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct LogLine {
  std::string event;
  std::vector<std::pair<std::string, std::string>> values;  // after `event`, in order
};

// Parses one line without its "\n". False for a line that is not one of the
// log's (no time, thread or event, a key without '=', a bad quote or escape).
bool ParseLogLine(const std::string& line, LogLine* parsed);

// The first value of `key`, or null.
const std::string* LogValue(const LogLine& line, const char* key);

// What the log says of one frame; `way` is "unknown" when it says nothing.
struct LoggedFrame {
  std::string way = "unknown";
  std::string answer;  // "0x00000000" as logged, empty when unknown
  std::string failed;
  std::string status;
  // The frame's runtime calls and its locks of surfaces in the device's
  // memory, as logged; empty when the log does not say (a plug-in older
  // than these counts).
  std::string calls;
  std::string deviceLocks;
};

// "; 812 runtime calls, 0 device locks" for a report's line about the
// frame, empty when the log gave no counts.
std::string DescribeLoggedCalls(const LoggedFrame& frame);

// Follows a log as it grows. Frames of the same shape with an outcome the
// log has had write no line; such a frame gets what the log said of its
// shape for the same answer.
class LoggedFrames {
 public:
  // Bytes appended to the log since the last call; a line is read once its
  // "\n" has arrived.
  void Append(const std::string& bytes);
  // Lines read since the last call are none of the next frame's.
  void Discard() { fresh_.clear(); }
  // The frame the lines since the last call (or Discard) belong to: its
  // shape as the caller knows it (`shapeKey`, the same for frames the log
  // takes for one shape) and the plug-in's answer.
  LoggedFrame Frame(const std::string& shapeKey, int32_t answer);
  // The plug-in's version from the header line, empty before one.
  const std::string& pluginVersion() const { return pluginVersion_; }

 private:
  std::string partial_;
  std::vector<LogLine> fresh_;
  std::map<std::string, std::string> shapeOfKey_;             // shapeKey -> shape=<n>
  std::map<std::string, std::vector<LoggedFrame>> outcomes_;  // shape=<n> -> its lines
  std::string pluginVersion_;
};
