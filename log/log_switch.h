// Whether the log is wanted, and where: the environment variable first,
// then the plug-in's own registry key.
#pragma once

#include <cstdint>

#include "log/log_path.h"

// Set and not empty: the log is on, into the folder it names.
constexpr char LOG_ENVIRONMENT_VARIABLE[] = "ZQK60OU_DD8_LOG";
// Under HKEY_LOCAL_MACHINE, the parent of the slot keys: "Log" (a DWORD,
// 0 off, anything else on) and "LogFolder" (a string; missing or empty:
// the default folder).
constexpr char LOG_REGISTRY_PATH[] = "SOFTWARE\\ZQK\\VANTREL\\ORKAS";
constexpr char LOG_REGISTRY_SWITCH[] = "Log";
constexpr char LOG_REGISTRY_FOLDER[] = "LogFolder";

struct LogSwitch {
  bool on;
  bool fromEnvironment;  // the environment variable decided
  bool named;            // the folder was named, not the default
  // LOG_FOLDER_USABLE, or what is wrong with where the folder comes from
  // (no default folder, a folder value that is not a string or does not
  // fit). The folder itself is not checked here.
  LogFolderProblem problem;
  char folder[LOG_PATH_CAPACITY];  // empty when off or when there is none
};

// Reads the switch. The default folder is asked for (and so made) only when
// the log is on and no folder is named.
void ReadLogSwitch(LogSwitch* result);
