/*
 * Writes tagged lines to a stream, appends the same text to an optional string, and counts passes
 * and failures for the closing line; notes are not counted. Format measures its text first and
 * then prints it into a buffer of that size.
 */
#include "tools/selftest/report.h"

#include <cstdarg>
#include <vector>

void Report::Line(const char* tag, const std::string& text) {
  std::fprintf(out_, "%s %s\n", tag, text.c_str());
  std::fflush(out_);
  if (copy_ != nullptr) *copy_ += std::string(tag) + " " + text + "\n";
}

void Report::Pass(const std::string& text) {
  ++passed_;
  Line("PASS", text);
}

void Report::Fail(const std::string& text) {
  ++failed_;
  Line("FAIL", text);
}

void Report::Note(const std::string& text) { Line("NOTE", text); }

void Report::Summary() {
  const std::string line =
      std::to_string(passed_) + " passed, " + std::to_string(failed_) + " failed\n";
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
  if (copy_ != nullptr) *copy_ += line;
}

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  // Measuring uses up a va_list, so it walks a copy and leaves `arguments` for the printing call.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    // One byte more for the terminator: "abc" measures 3, needs 4, and 3 are kept. An empty result
    // or a formatting error skips this and returns an empty string.
    std::vector<char> buffer(size_t(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    text.assign(buffer.data(), size_t(length));
  }
  va_end(arguments);
  return text;
}
