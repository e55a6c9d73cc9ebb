// What a long run watches grow in its own process, measured the ways that
// answer under Wine as on Windows: the committed private memory and the
// open handles. (Wine answers 0 for PrivateUsage and for the process's
// handle count.)
#pragma once

#include <cstdint>

struct ProcessUsage {
  uint64_t committedPrivateBytes;  // sum of the committed MEM_PRIVATE regions
  uint32_t handles;                // handle values GetHandleInformation accepts
};

ProcessUsage MeasureProcessUsage();
