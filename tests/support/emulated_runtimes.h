// The Direct3D 8 runtimes users run, and the kinds of surface hosts hand
// over, as settings of the software device and surfaces: what each runtime
// does with the copies the plug-in may ask for.
#pragma once

#include <cstdint>
#include <string>

#include "platform/software/software_host.h"

// Every runtime offers 4-sample targets. Multisampled surfaces made not
// lockable refuse to lock, except where noted.
enum class EmulatedRuntime {
  kLenient,        // takes a copy within one surface, like Wine's own; a copy from a plain or
                   // system-memory surface into a multisampled one made not lockable, or from
                   // system memory into any, answers 0 and writes nothing
  kStrict,         // keeps the reference's rule, and does everything else right
  kVulkan,         // refuses copies within one surface; a rectangle read back out of the
                   // default pool blackens the rest of the destination; faults on copies
                   // out of a managed surface into the default pool (refused here); refuses
                   // copies from system memory into a multisampled surface; a multisampled
                   // back buffer locks, and writes under any multisampled lock reach one
                   // pixel in four
  kOverDirect3D9,  // refuses copies within one surface; cannot copy A8P8 between two
                   // system-memory surfaces; a copy from system memory into a multisampled
                   // surface answers 0 and writes nothing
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

// The multisampled kinds a host hands over, all in the default pool, of 4
// samples.
enum class MultisampledKind {
  kRenderTarget,          // made not lockable
  kLockableRenderTarget,  // made lockable
  kBackBuffer,            // the back buffer of a device made without the lockable flag
  kLockableBackBuffer,    // the back buffer of a device made with it
};

inline constexpr MultisampledKind kMultisampledKinds[] = {
    MultisampledKind::kRenderTarget, MultisampledKind::kLockableRenderTarget,
    MultisampledKind::kBackBuffer, MultisampledKind::kLockableBackBuffer};

inline constexpr uint32_t kEmulatedMultiSampleType = 4;

std::string MultisampledKindName(MultisampledKind kind);

// Makes `surface` a multisampled surface of `kind` as `runtime` treats it:
// whether it locks, and what writes under its lock reach.
void SetMultisampledKind(PlatformSurface* surface, MultisampledKind kind, EmulatedRuntime runtime);
