// The text of `zqk-config show`: what the plug-in loads for a slot, and a
// note for everything that reads differently from how it looks.
#pragma once

#include <cstdint>
#include <string>

#include "compose/row_map.h"

// The first line: the parent key and the registry view.
std::string ShowHeader();

// "slot N: LeftOnTop=... BottomBlackLines=...\n" and its indented notes.
std::string ShowSlot(uint32_t slot);

// Bands may add up to this many rows; the plug-in composes no taller frame.
constexpr uint64_t kMaxFrameRows = ROW_MAP_CAPACITY;
