#include "tests/support/emulated_runtimes.h"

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
  PlatformDevice device{};
  device.refuseSameSurfaceCopies = runtime != EmulatedRuntime::kLenient;
  if (runtime == EmulatedRuntime::kVulkan) {
    device.readbackOverwritesDestination = true;
    device.refuseManagedToDefaultCopies = true;
  }
  if (runtime == EmulatedRuntime::kOverDirect3D9) device.refuseSystemMemoryCopiesOfFormat = 40;
  return device;
}

std::string SoftSurfaceKindName(SoftSurfaceKind kind) {
  switch (kind) {
    case SoftSurfaceKind::kImage:
      return "image surface";
    case SoftSurfaceKind::kManaged:
      return "managed surface";
    case SoftSurfaceKind::kLockableRenderTarget:
      return "lockable render target";
    case SoftSurfaceKind::kRenderTarget:
      return "render target";
  }
  return "?";
}

void SetSurfaceKind(PlatformSurface* surface, SoftSurfaceKind kind) {
  switch (kind) {
    case SoftSurfaceKind::kImage:
      SoftSurfaceSetKind(surface, PLATFORM_POOL_SYSTEMMEM, 0, true);
      return;
    case SoftSurfaceKind::kManaged:
      SoftSurfaceSetKind(surface, PLATFORM_POOL_MANAGED, 0, true);
      return;
    case SoftSurfaceKind::kLockableRenderTarget:
      SoftSurfaceSetKind(surface, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, true);
      return;
    case SoftSurfaceKind::kRenderTarget:
      SoftSurfaceSetKind(surface, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, false);
      return;
  }
}
