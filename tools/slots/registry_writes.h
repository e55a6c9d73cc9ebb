// Every registry write the tool makes goes through RegistryWrites, so tests
// can make one fail; SlotChange and ApplySlotChanges turn a command's
// decisions into writes that are undone again if one of them fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/slots/slot_key.h"

// Writes under HKEY_LOCAL_MACHINE in the 32-bit view. Each returns a Win32
// status.
class RegistryWrites {
 public:
  virtual ~RegistryWrites() = default;
  // Creates the key (and its missing parents); an existing key is kept.
  virtual long CreateKey(const std::string& path) = 0;
  virtual long SetValue(const std::string& path, const std::wstring& name, uint32_t type,
                        const std::vector<uint8_t>& data) = 0;
  virtual long DeleteValue(const std::string& path, const std::wstring& name) = 0;
  // Deletes a key that has no subkeys.
  virtual long DeleteKey(const std::string& path) = 0;
};

// The real registry through advapi32.
RegistryWrites& SystemRegistryWrites();

enum class SettingAction : uint8_t { Keep, Write, Remove };

// What one command does to one slot's key.
struct SlotChange {
  uint32_t slot;
  SettingAction action[CONFIG_SETTING_COUNT];
  uint32_t value[CONFIG_SETTING_COUNT];  // for Write
  bool createKey;                        // make sure the key exists, even with no value written
  bool deleteKeyIfEmpty;                 // afterwards, remove the key if no value or subkey is left
};

SlotChange NoChange(uint32_t slot);

// Every setting removed, and the key too when nothing else is left in it.
SlotChange ResetChange(uint32_t slot);

// What one command does to the log's two values in the slots' parent key.
struct LogChange {
  SettingAction log;  // Keep or Write
  uint32_t logValue;
  SettingAction folder;  // Keep, Write or Remove
  std::wstring folderValue;
};

LogChange NoLogChange();

struct ApplyFailure {
  long status;               // the refused write's Win32 status
  std::string what;          // the write, e.g. HKEY_LOCAL_MACHINE\...\0 "LeftOnTop"
  bool unnameable;           // refused before writing: a matching value's name holds a NUL
  bool restored;             // every earlier write of the command was undone
  std::string restoreError;  // when not restored: the undo that failed, and why
};

// Carries out the changes in order: a written setting becomes one REG_DWORD
// under its canonical name, and every other value whose name matches the
// setting the way the plug-in's reader matches is removed first; a removed
// setting loses every matching value. Returns true when every write
// succeeded; otherwise undoes the writes already made, newest first, and
// says what failed.
bool ApplySlotChanges(const std::vector<SlotChange>& changes, RegistryWrites& writes,
                      ApplyFailure* failure);

// The same, then the log change: "Log" written as a REG_DWORD, "LogFolder"
// as a REG_SZ or removed, under the slots' parent key (created when
// missing), all undone with the slots' writes if one fails.
bool ApplyChanges(const std::vector<SlotChange>& changes, const LogChange& log,
                  RegistryWrites& writes, ApplyFailure* failure);

// The failure in words: why (`accessDenied` when the registry refused for
// want of rights), then "nothing was changed" or what is left half-changed.
std::string ApplyFailureMessage(const ApplyFailure& failure, const std::string& accessDenied);
