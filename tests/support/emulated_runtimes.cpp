/*
 * Turns a runtime, a surface kind or a multisampled kind into settings on the software device and
 * surfaces, so one test can run under many behaviours. Device-wide copy rules come from
 * EmulatedDevice, while pool, usage and locking are set on each surface afterwards. A multisampled
 * surface also needs the runtime, because whether it locks depends on both. The name functions
 * supply text for failure messages.
 */
#include "tests/support/emulated_runtimes.h"

#include <cstddef>

#include "compose/device_draw_checks.h"

std::string EmulatedRuntimeName(EmulatedRuntime runtime) {
  switch (runtime) {
    case EmulatedRuntime::kLenient:
      return "lenient runtime";
    case EmulatedRuntime::kStrict:
      return "strict runtime";
    case EmulatedRuntime::kVulkan:
      return "runtime on Vulkan";
    case EmulatedRuntime::kOverDirect3D9:
      return "runtime over Direct3D 9";
  }
  return "?";
}

PlatformDevice EmulatedDevice(EmulatedRuntime runtime) {
  // A new device may take the address of one a test made before.
  ForgetDeviceDrawChecks();
  // Value-initialised, so counters start at zero and behaviours not set below stay off; kStrict
  // enters none of the branches and keeps just the shared refusals.
  PlatformDevice device{};
  device.refuseSameSurfaceCopies = runtime != EmulatedRuntime::kLenient;
  // A mask with one bit per sample type: type 4 gives 1u << 4, which is 16.
  device.multisampleTypesOffered = 1u << kEmulatedMultiSampleType;
  device.refuseCopiesWithinMultisampled = runtime != EmulatedRuntime::kLenient;
  if (runtime == EmulatedRuntime::kLenient) {
    // Such a copy answers 0 though no pixel changes, so the result code alone cannot reveal it;
    // SOFT_COPY_REFUSED below fails visibly instead.
    device.plainIntoMultisampled = SOFT_COPY_NOTHING_WRITTEN;
    device.systemMemoryIntoMultisampled = SOFT_COPY_NOTHING_WRITTEN;
  }
  if (runtime == EmulatedRuntime::kVulkan) {
    device.readbackOverwritesDestination = true;
    device.refuseManagedToDefaultCopies = true;
    device.systemMemoryIntoMultisampled = SOFT_COPY_REFUSED;
    device.multisampledReadbackOverwritesDestination = true;
    device.multisampledLocksWritePartly = true;
    device.drawsIntoMultisampledPartly = true;
  }
  if (runtime == EmulatedRuntime::kOverDirect3D9) {
    device.refuseSystemMemoryCopiesOfFormat = 40;
    device.systemMemoryIntoMultisampled = SOFT_COPY_NOTHING_WRITTEN;
  }
  return device;
}

namespace {

// What each kind is, in the order of SoftSurfaceKind.
struct KindTraits {
  const char* name;
  uint32_t pool;
  uint32_t usage;
  bool locks;
};

constexpr KindTraits kKindTraits[] = {
    {"image surface", PLATFORM_POOL_SYSTEMMEM, 0, true},
    {"managed surface", PLATFORM_POOL_MANAGED, 0, true},
    {"lockable render target", PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, true},
    {"render target", PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, false},
};

// The enum value is the row index, unchecked: kManaged is 1 and picks the second row. A new kind
// needs its row at the same position, or this reads the wrong row or past the end.
const KindTraits& Traits(SoftSurfaceKind kind) { return kKindTraits[static_cast<size_t>(kind)]; }

}  // namespace

std::string SoftSurfaceKindName(SoftSurfaceKind kind) { return Traits(kind).name; }

void SetSurfaceKind(PlatformSurface* surface, SoftSurfaceKind kind) {
  const KindTraits& traits = Traits(kind);
  SoftSurfaceSetKind(surface, traits.pool, traits.usage, traits.locks);
  // A managed surface is a texture's level, as the runtime hands one out.
  surface->textureLevel = traits.pool == PLATFORM_POOL_MANAGED;
}

std::string MultisampledKindName(MultisampledKind kind) {
  switch (kind) {
    case MultisampledKind::kRenderTarget:
      return "multisampled render target";
    case MultisampledKind::kLockableRenderTarget:
      return "lockable multisampled render target";
    case MultisampledKind::kBackBuffer:
      return "multisampled back buffer";
    case MultisampledKind::kLockableBackBuffer:
      return "lockable multisampled back buffer";
  }
  return "?";
}

// For example, kBackBuffer on kVulkan has madeLockable false but locks true, while on kStrict both
// are false.
void SetMultisampledKind(PlatformSurface* surface, MultisampledKind kind, EmulatedRuntime runtime) {
  const bool madeLockable = kind == MultisampledKind::kLockableRenderTarget ||
                            kind == MultisampledKind::kLockableBackBuffer;
  const bool vulkan = runtime == EmulatedRuntime::kVulkan;
  // On Vulkan every back buffer locks; a render target made not lockable
  // locks nowhere.
  const bool locks = madeLockable || (vulkan && kind == MultisampledKind::kBackBuffer);
  SoftSurfaceSetKind(surface, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, locks);
  // Passes how the surface was made, not whether it locks, so a Vulkan back buffer made without
  // the flag still counts as not lockable here.
  SoftSurfaceSetMultisample(surface, kEmulatedMultiSampleType, madeLockable, vulkan);
}
