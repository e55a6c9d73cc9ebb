// `--report FILE`: one zip holding what a bug report needs. In this order:
// contents.txt (what is inside, the versions, the options and the log's
// switch), report.txt (the self-test's report as printed), frame.png (the
// image-surface frame, when one was composed), slots.txt (every slot as
// `zqk-config show` prints it), selftest.log (the plug-in's log of this
// run, when it wrote one) and logs/NAME (the newest .log files of the log
// folder, newest first).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// At most this many of the log folder's files, each cut to this many bytes.
constexpr size_t REPORT_LOG_FILES = 5;
constexpr size_t REPORT_LOG_FILE_BYTES = 1048576;

// The log as the user has it set, read before the self-test points the
// environment at a folder of its own.
struct LogSwitch {
  bool on = false;
  std::string why;           // "ZQK60OU_DD8_LOG", "registry Log=1", "no Log value", ...
  std::string folder;        // as the plug-in would take it
  std::string folderSource;  // "environment", "registry LogFolder" or "default"
};
LogSwitch ReadLogSwitch();

struct ReportFacts {
  std::string windows;  // "Windows 10.0 build 19045"
  std::string wine;     // Wine's version, "none" on Windows
  std::string pluginPath;
  std::string pluginVersion;  // from its log's header, empty when unknown
  uint32_t slot, width, height, frames;
  int exitStatus;
  LogSwitch log;
};

// Builds the zip and writes it to `path` through a temporary file beside it,
// so `path` is replaced only by a whole archive. `png` empty: no frame;
// `ownLog` null: the plug-in wrote no log. On failure says why.
bool WriteReportBundle(const std::string& path, const ReportFacts& facts,
                       const std::string& reportText, const std::vector<uint8_t>& png,
                       const std::vector<uint8_t>* ownLog, std::string* why);
