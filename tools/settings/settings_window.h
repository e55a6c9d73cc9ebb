// The settings window: one slot's four settings, the frame they make, the
// slot's notes, the log's switch and folder, and the buttons that write,
// reread, reset, import, export, check and make a report.
#pragma once

#include <windows.h>

// Makes and shows the window; false when it could not be made.
bool OpenSettingsWindow(HINSTANCE instance, int show);
