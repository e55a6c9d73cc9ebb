// The report of Check...: the counts on top, the whole text scrollable, the
// frame the self-test composed, and Save report...
#pragma once

#include <windows.h>

#include "tools/settings/self_check.h"

void RegisterReportClass(HINSTANCE instance);

// Opens the report, owned by `owner`.
HWND ShowReport(HWND owner, const CheckRun& run, const std::string& what);
