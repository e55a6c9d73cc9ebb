// What a device's draws can be trusted with, learned once per device and
// kept: whether it reports the states a draw sets back, and whether a draw
// straight into a multisampled target reaches every sample of each pixel
// (one runtime answers success and writes one sample in four).
#pragma once

#include <cstdint>

#include "compose/compose_report.h"
#include "platform/platform.h"

// True when the device reports its states (it is no pure device). Asks the
// device the first time only; the call is counted in `report`.
bool DeviceDrawsWithStatesSetBack(PlatformDevice* device, ComposeReport* report);

// True when a draw into a multisampled target of `multiSampleType` in
// `format` on `device` writes every sample. The first time, a small target
// of that kind is drawn into from a white texture, resolved and read back
// (the one wait for the device, once), everything made for it released; a
// check that cannot be made answers false. Its calls are counted in `report`.
bool DeviceDrawsIntoMultisampledExactly(PlatformDevice* device, uint32_t format,
                                        uint32_t multiSampleType, ComposeReport* report);

// Forgets the answers about `device`: a draw it refused may come from a new
// device made at the address of one that answered otherwise.
void ForgetDrawChecksOf(PlatformDevice* device);

// Forgets every answer (for tests that reuse a device's address with other
// behaviour).
void ForgetDeviceDrawChecks();
