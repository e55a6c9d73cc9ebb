// What in a registry file concerns the plug-in, and what it changes.
#pragma once

#include <string>
#include <vector>

#include "tools/common/reg_file.h"
#include "tools/slots/registry_writes.h"

struct ImportPlan {
  std::vector<SlotChange> changes;   // one per slot the file touches, in slot order
  std::vector<std::string> ignored;  // "FILE:LINE: what", for everything left alone
};

// Maps `file` onto the slots: keys HKEY_LOCAL_MACHINE\SOFTWARE\ZQK\VANTREL\ORKAS\0
// to \3, also in the ...\SOFTWARE\WOW6432Node\... form, and their four
// settings (dword: only, with the checks `set` makes); [-key] of a slot key,
// or of a key above one, resets the slots below it. Operations apply in file
// order, so a later line wins. Returns false with "FILE:LINE: why" in
// `error` for a line the plug-in's settings cannot take.
bool PlanImport(const RegFile& file, const std::string& fileName, ImportPlan* plan,
                std::string* error);

// Reads, parses and plans the registry file at `path`. Returns false with
// why in `error` ("PATH:LINE: why" for a line) when the file cannot be read,
// is no registry file, or holds a line the settings cannot take.
bool LoadImportPlan(const std::string& path, ImportPlan* plan, std::string* error);
