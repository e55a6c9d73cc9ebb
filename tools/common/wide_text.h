// Between the tools' 8-bit strings and Windows' UTF-16 text: in the ANSI code
// page, as the registry's ANSI functions and the consoles take it, or in
// UTF-8, as the plug-in takes its paths and a zip names its files.
#pragma once

#include <string>

std::wstring WidenAnsi(const std::string& text);
std::string NarrowAnsi(const std::wstring& text);

std::wstring WidenUtf8(const std::string& text);
std::string NarrowUtf8(const std::wstring& text);
