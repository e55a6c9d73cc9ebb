// Registry files as the registry editor writes them.
#pragma once

#include <cstdint>
#include <vector>

// Version 5.00, UTF-16LE with a byte order mark and CRLF line ends: one
// section per slot, in the order given, with the four settings as the
// plug-in reads them now, as dword: lines.
std::vector<uint8_t> ExportSlots(const std::vector<uint32_t>& slots);
