// The module's entry point. Loading does nothing; unloading closes the log
// file, the one resource the plug-in keeps between calls (only while its
// log is on), so that a host or tool that unloads it gets its handle back.
#include <windows.h>

#include "platform/win32/win32_open_files.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // At process exit (reserved not null) Windows closes every handle itself.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) CloseFilesLeftOpen();
  return TRUE;
}
