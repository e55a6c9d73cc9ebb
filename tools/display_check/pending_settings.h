// Settings the plug-in composes with before they are written: a private,
// volatile copy of the plug-in's registry keys under HKEY_CURRENT_USER, which
// stands in for HKEY_LOCAL_MACHINE in this process only while the plug-in
// initialises the slot (RegOverridePredefKey). The slot on disk is never
// touched; the copy goes when the tool ends (or, being volatile, when the
// user logs off).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "tools/display_check/controls.h"
#include "tools/selftest/plugin_module.h"

class PendingSettings {
 public:
  PendingSettings() = default;
  PendingSettings(const PendingSettings&) = delete;
  PendingSettings& operator=(const PendingSettings&) = delete;
  ~PendingSettings();

  // Makes the private copy: every value of the plug-in's own key (the
  // parent of the slots) as HKEY_LOCAL_MACHINE holds it, and the slot's key.
  // False with why.
  bool Open(uint32_t slot, std::string* why);

  // Writes `values` into the copy and has the plug-in initialise the slot
  // from it. Returns the hook's answer; false with why when the copy could
  // not be written or redirected, or the hook faulted (`fault` filled).
  bool Apply(const Plugin& plugin, const SlotValues& values, int32_t* answer, std::string* why,
             HookFault* fault);

 private:
  uint32_t slot_ = 0;
  HKEY root_ = nullptr;
  std::string rootName_;  // under HKEY_CURRENT_USER
};
