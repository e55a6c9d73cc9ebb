#include "tests/win32/soak/process_usage.h"

#include <windows.h>

namespace {

uint64_t CommittedPrivateBytes() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  uint64_t total = 0;
  auto* address = static_cast<const uint8_t*>(system.lpMinimumApplicationAddress);
  const auto* end = static_cast<const uint8_t*>(system.lpMaximumApplicationAddress);
  MEMORY_BASIC_INFORMATION region{};
  while (address < end && VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const auto* next = static_cast<const uint8_t*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return total;
}

// Handle values are multiples of 4 from 4 up, handed out lowest first:
// the scan ends this many values past the last open one. Each look-up is a
// call into the system (under Wine a server round trip), so not all 2^24.
constexpr uintptr_t kHandleValuesPastLast = 1024;

uint32_t OpenHandles() {
  uint32_t count = 0;
  uintptr_t last = 0;
  for (uintptr_t value = 4; value <= last + 4 * kHandleValuesPastLast; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      last = value;
    }
  }
  return count;
}

}  // namespace

ProcessUsage MeasureProcessUsage() { return ProcessUsage{CommittedPrivateBytes(), OpenHandles()}; }
