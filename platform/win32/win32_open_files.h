// The log files the Windows backend holds open, as the module's unloading
// sees them.
#pragma once

// Closes every file FileCreateNew opened that FileClose has not closed.
void CloseFilesLeftOpen();
