// Between the tools' 8-bit strings (the ANSI code page, as the registry's
// ANSI functions use it) and the window's UTF-16 text.
#pragma once

#include <string>

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// Line ends as an edit control shows them: every LF preceded by CR.
std::string WithCrLf(const std::string& text);
