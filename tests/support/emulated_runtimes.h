// The Direct3D 8 runtimes users run, and the kinds of surface hosts hand
// over, as settings of the software device and surfaces: what each runtime
// does with the copies the plug-in may ask for.
#pragma once

#include <cstdint>
#include <string>

#include "platform/software/software_host.h"

enum class EmulatedRuntime {
  kLenient,        // takes a copy within one surface, like Wine's own
  kStrict,         // keeps the reference's rule, and does everything else right
  kVulkan,         // refuses copies within one surface; a rectangle read back out of the
                   // default pool blackens the rest of the destination; faults on copies
                   // out of a managed surface into the default pool (refused here)
  kOverDirect3D9,  // refuses copies within one surface; cannot copy A8P8 between two
                   // system-memory surfaces
};

inline constexpr EmulatedRuntime kEmulatedRuntimes[] = {
    EmulatedRuntime::kLenient, EmulatedRuntime::kStrict, EmulatedRuntime::kVulkan,
    EmulatedRuntime::kOverDirect3D9};

std::string EmulatedRuntimeName(EmulatedRuntime runtime);

// A device that behaves as `runtime` does, every counter zero.
PlatformDevice EmulatedDevice(EmulatedRuntime runtime);

enum class SoftSurfaceKind {
  kImage,                 // system memory; locks
  kManaged,               // managed pool; locks
  kLockableRenderTarget,  // default pool; locks
  kRenderTarget,          // default pool; does not lock
};

inline constexpr SoftSurfaceKind kSoftSurfaceKinds[] = {
    SoftSurfaceKind::kImage, SoftSurfaceKind::kManaged, SoftSurfaceKind::kLockableRenderTarget,
    SoftSurfaceKind::kRenderTarget};

std::string SoftSurfaceKindName(SoftSurfaceKind kind);

void SetSurfaceKind(PlatformSurface* surface, SoftSurfaceKind kind);
