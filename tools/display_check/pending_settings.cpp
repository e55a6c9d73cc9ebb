/*
 * Builds a throwaway registry tree for one slot and lets the plug-in initialise from it. Open
 * creates the tree under a name holding the process id and fills it from the real keys; Apply,
 * which may be called repeatedly, puts new values in and redirects the plug-in's read there. Open
 * must have succeeded before Apply, which relies on the root_ and slot_ it sets. The destructor
 * removes the tree.
 */
#include "tools/display_check/pending_settings.h"

#include <vector>

#include "tools/common/system_error.h"
#include "tools/slots/slot_key.h"

namespace {

// Creates missing keys along `path` too, or opens the key if it exists. The option is needed at
// each level, because Windows refuses a lasting key below a volatile one. The caller closes the
// returned key.
HKEY CreateVolatileKey(HKEY parent, const std::string& path, LONG* status) {
  HKEY key = nullptr;
  *status = RegCreateKeyExA(parent, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr);
  return *status == ERROR_SUCCESS ? key : nullptr;
}

// Every value of HKEY_LOCAL_MACHINE\`path` (32-bit view) into `to`. A key
// that is not there copies nothing.
void CopyValues(const std::string& path, HKEY to) {
  HKEY from = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &from) !=
      ERROR_SUCCESS) {
    return;
  }
  for (DWORD i = 0;; ++i) {
    // Room for the longest value name the registry allows, 16383 characters, and its terminator.
    char name[16384];
    DWORD nameLength = sizeof name;
    DWORD type = 0;
    DWORD size = 0;
    // The first call asks only for the data's size; the second, with a buffer of that size,
    // fetches the data.
    if (RegEnumValueA(from, i, name, &nameLength, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
      break;
    }
    std::vector<BYTE> data(size + 2);
    // The first call replaced nameLength with the length of the name it found, so the full
    // capacity has to be restored.
    nameLength = sizeof name;
    if (RegEnumValueA(from, i, name, &nameLength, nullptr, &type, data.data(), &size) ==
        ERROR_SUCCESS) {
      RegSetValueExA(to, name, 0, type, data.data(), size);
    }
  }
  RegCloseKey(from);
}

}  // namespace

PendingSettings::~PendingSettings() {
  if (root_ == nullptr) return;
  // The order matters: this empties root_ but leaves the key itself, which RegDeleteKeyA can then
  // remove because it has no subkeys left.
  RegDeleteTreeA(root_, nullptr);
  RegCloseKey(root_);
  RegDeleteKeyA(HKEY_CURRENT_USER, rootName_.c_str());
}

bool PendingSettings::Open(uint32_t slot, std::string* why) {
  slot_ = slot;
  rootName_ = "Software\\zqk-display-check-" + std::to_string(GetCurrentProcessId());
  LONG status = 0;
  root_ = CreateVolatileKey(HKEY_CURRENT_USER, rootName_, &status);
  if (root_ == nullptr) {
    *why = "cannot create HKEY_CURRENT_USER\\" + rootName_ + ": " + SystemErrorText(DWORD(status));
    return false;
  }
  // Both paths are the ones used below HKEY_LOCAL_MACHINE, recreated below root_, so they resolve
  // unchanged once that key is redirected.
  HKEY parent = CreateVolatileKey(root_, SlotsParentPath(), &status);
  HKEY key = parent != nullptr ? CreateVolatileKey(root_, SlotKeyPath(slot), &status) : nullptr;
  if (key == nullptr) {
    // root_ stays set on this path, so the destructor still clears away what was created.
    if (parent != nullptr) RegCloseKey(parent);
    *why = "cannot create the private copy of the slot's key under HKEY_CURRENT_USER\\" +
           rootName_ + ": " + SystemErrorText(DWORD(status));
    return false;
  }
  // The plug-in's own key may hold more than the slots; the copy holds it
  // too, so the plug-in initialises as it would from the real key.
  CopyValues(SlotsParentPath(), parent);
  CopyValues(SlotKeyPath(slot), key);
  RegCloseKey(parent);
  RegCloseKey(key);
  return true;
}

bool PendingSettings::Apply(const Plugin& plugin, const SlotValues& values, int32_t* answer,
                            std::string* why, HookFault* fault) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExA(root_, SlotKeyPath(slot_).c_str(), 0, KEY_SET_VALUE, &key);
  // The order must match kSettingNames, since the loop pairs them by index. Left on top with bands
  // 0/30/0 gives {1, 0, 30, 0}.
  const DWORD numbers[CONFIG_SETTING_COUNT] = {values.leftOnTop, values.top, values.middle,
                                               values.bottom};
  for (uint32_t i = 0; status == ERROR_SUCCESS && i < CONFIG_SETTING_COUNT; ++i) {
    status = RegSetValueExA(key, kSettingNames[i], 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&numbers[i]), sizeof numbers[i]);
  }
  if (key != nullptr) RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    *why = "cannot write the private copy of the slot: " + SystemErrorText(DWORD(status));
    return false;
  }
  // Only around the plug-in's read: the runtime and this tool's own reads
  // and writes see the real HKEY_LOCAL_MACHINE.
  status = RegOverridePredefKey(HKEY_LOCAL_MACHINE, root_);
  if (status != ERROR_SUCCESS) {
    *why =
        "cannot redirect HKEY_LOCAL_MACHINE to the private copy: " + SystemErrorText(DWORD(status));
    return false;
  }
  const auto postInitialize = plugin.postInitialize;
  const uint32_t slot = slot_;
  int32_t result = 0;
  const bool called = CallGuarded(
      "ZQK_DD8PostInitialize", [&] { result = postInitialize(0, slot, 0, 0, 0); }, fault);
  // Undone before `called` is looked at, so a faulting hook does not leave the process redirected.
  // `answer` is set only when the hook returned.
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  if (!called) {
    *why = "ZQK_DD8PostInitialize faulted: " + DescribeFault(*fault);
    return false;
  }
  *answer = result;
  return true;
}
