// Windows error codes in words, for the tools' messages.
#pragma once

#include <string>

// The system's message for a Win32 error code, without its trailing full
// stop and line end; empty when the system has none.
std::string SystemMessage(unsigned long code);

// SystemMessage, or "error N" when the system has none.
std::string SystemErrorText(unsigned long code);
