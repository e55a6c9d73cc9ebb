/*
 * Converts whole strings between 8-bit and UTF-16 text by asking Windows twice, first for the
 * length and then for the characters. The four public functions differ only in direction and code
 * page. If the length query fails, the result is an empty string.
 */
#include "tools/common/wide_text.h"

#include <windows.h>

namespace {

std::wstring Widen(unsigned codePage, const std::string& text) {
  // Windows reports a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return L"";
  const int length = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(unsigned codePage, const std::wstring& text) {
  if (text.empty()) return "";
  const int length =
      WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

}  // namespace

std::wstring WidenAnsi(const std::string& text) { return Widen(CP_ACP, text); }
std::string NarrowAnsi(const std::wstring& text) { return Narrow(CP_ACP, text); }

std::wstring WidenUtf8(const std::string& text) { return Widen(CP_UTF8, text); }
std::string NarrowUtf8(const std::wstring& text) { return Narrow(CP_UTF8, text); }
