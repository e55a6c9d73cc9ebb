#include "log/log_switch.h"

#include "settings/registry_reader.h"

namespace {

constexpr int32_t kErrorFileNotFound = PLATFORM_ERROR_FILE_NOT_FOUND;

// Copies a terminated folder text of at most LOG_PATH_CAPACITY bytes.
void CopyFolderText(const char* from, char* to) {
  uint32_t i = 0;
  while (i + 1 < LOG_PATH_CAPACITY && from[i] != '\0') {
    to[i] = from[i];
    ++i;
  }
  to[i] = '\0';
}

}  // namespace

void ReadLogSwitch(LogSwitch* result) {
  *result = LogSwitch{};
  if (ReadEnvironmentVariable(LOG_ENVIRONMENT_VARIABLE, result->folder, LOG_PATH_CAPACITY)) {
    // Launch options under Wine or Proton name a Unix folder; the file calls
    // take the DOS path Wine maps it to. Without Wine such a path stays as it
    // is and is refused as a relative one.
    if (result->folder[0] == '/') {
      char unixPath[LOG_PATH_CAPACITY];
      CopyFolderText(result->folder, unixPath);
      if (!WineDosPath(unixPath, result->folder, LOG_PATH_CAPACITY)) {
        CopyFolderText(unixPath, result->folder);
      }
    }
    result->on = true;
    result->fromEnvironment = true;
    result->named = true;
    return;
  }
  result->folder[0] = '\0';
  PlatformKey* root = RegistryLocalMachine();
  // Read as the slot values are: the first value of that name in any case,
  // its first four bytes.
  uint32_t wanted = 0;
  ReadDwordSetting(root, LOG_REGISTRY_PATH, LOG_REGISTRY_SWITCH, &wanted, 0);
  if (wanted == 0) return;
  result->on = true;
  const int32_t status = RegistryReadString(root, LOG_REGISTRY_PATH, LOG_REGISTRY_FOLDER,
                                            result->folder, LOG_PATH_CAPACITY);
  if (status == PLATFORM_ERROR_SUCCESS && result->folder[0] != '\0') {
    result->named = true;
    return;
  }
  result->folder[0] = '\0';
  if (status != PLATFORM_ERROR_SUCCESS && status != kErrorFileNotFound) {
    result->problem = LOG_FOLDER_UNREADABLE;
    return;
  }
  if (!DefaultLogFolder(result->folder, LOG_PATH_CAPACITY)) {
    result->folder[0] = '\0';
    result->problem = LOG_FOLDER_NO_DEFAULT;
  }
}
