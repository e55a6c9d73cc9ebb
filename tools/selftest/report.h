// The self-test's report: one line per finding, each starting with PASS,
// FAIL or NOTE, and a closing count. Lines are flushed as they are written,
// so a report is complete up to the last step that ran.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class Report {
 public:
  // `copy`, when given, receives every line as written to `out`.
  explicit Report(FILE* out, std::string* copy = nullptr) : out_(out), copy_(copy) {}

  void Pass(const std::string& text);
  void Fail(const std::string& text);
  void Note(const std::string& text);
  // "N passed, M failed".
  void Summary();

  uint32_t failed() const { return failed_; }

 private:
  void Line(const char* tag, const std::string& text);

  FILE* out_;
  std::string* copy_;
  uint32_t passed_ = 0;
  uint32_t failed_ = 0;
};

// printf-style formatting into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
