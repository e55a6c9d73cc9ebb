// Importing a parsed registry file into the software registry, with the
// registry editor's effects: keys created, keys deleted with every key below
// them, values set (replacing one of the same name in place) or deleted.
#pragma once

#include <cstdint>

#include "tools/common/reg_file.h"

struct RegApplySummary {
  uint32_t keysWritten;          // keys under HKEY_LOCAL_MACHINE left in the registry
  uint32_t valuesWritten;        // their values
  uint32_t otherRootOperations;  // lines under other roots, which the plug-in never reads
};

// Clears the software registry, then carries out `file`'s operations in
// order and loads what is left under HKEY_LOCAL_MACHINE into it. The
// software registry has no other root, so keys under the others are counted
// and dropped.
RegApplySummary ApplyRegFileToSoftRegistry(const RegFile& file);
