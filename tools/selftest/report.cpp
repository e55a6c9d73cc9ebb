#include "tools/selftest/report.h"

#include <cstdarg>
#include <vector>

void Report::Line(const char* tag, const std::string& text) {
  std::fprintf(out_, "%s %s\n", tag, text.c_str());
  std::fflush(out_);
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
  std::fprintf(out_, "%u passed, %u failed\n", passed_, failed_);
  std::fflush(out_);
}

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(size_t(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    text.assign(buffer.data(), size_t(length));
  }
  va_end(arguments);
  return text;
}
