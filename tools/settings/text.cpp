/*
 * Adds the missing CR before an LF; existing CRLF pairs stay unchanged.
 */
#include "tools/settings/text.h"

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}
