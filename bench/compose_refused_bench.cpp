// The composition on a runtime that refuses copies within one surface, as
// runtimes that keep the reference's rule do, by the way each kind of first
// surface takes there (both eyes of the kind, the left eye on top):
// - under the lock, for a first surface in system memory or the managed
//   pool: the processor moves both eyes under their locks and paints the
//   bands under the same lock, so the time is the plug-in's own, read
//   against memcpy of the frame (and the peers, which do the same work);
// - drawn, for a render target in the device's memory, multisampled or
//   not; on the device, or through multisampled targets, where the device
//   is a pure one and so draws nothing: what is timed there is the software
//   device's copies and draws and the first touch of each temporary
//   surface's fresh pages, not the plug-in, so the figure of these cases is
//   the runtime calls of a frame.
#include <benchmark/benchmark.h>

#include "bench/bench_frames.h"
#include "bench/bench_registry.h"
#include "bench/bench_ways.h"

namespace {

struct RefusedCase {
  const char* name;
  SoftSurfaceKind kind;
  bool multisampled;  // both eyes 4-sample render targets made not lockable
  bool pureDevice;    // made with D3DCREATE_PUREDEVICE: it draws nothing
  CompositionWay way;
  bool timedAgainstMemcpy;  // the way's time is the plug-in's
};

constexpr RefusedCase kRefusedCases[] = {
    {"under_lock/image_surface", SoftSurfaceKind::kImage, false, false, WAY_UNDER_LOCK, true},
    {"under_lock/managed", SoftSurfaceKind::kManaged, false, false, WAY_UNDER_LOCK, true},
    {"drawn/lockable_render_target", SoftSurfaceKind::kLockableRenderTarget, false, false,
     WAY_DRAWN, false},
    {"drawn/render_target", SoftSurfaceKind::kRenderTarget, false, false, WAY_DRAWN, false},
    {"drawn/multisampled_render_target", SoftSurfaceKind::kRenderTarget, true, false, WAY_DRAWN,
     false},
    {"on_device/lockable_render_target/pure_device", SoftSurfaceKind::kLockableRenderTarget, false,
     true, WAY_ON_DEVICE, false},
    {"on_device/render_target/pure_device", SoftSurfaceKind::kRenderTarget, false, true,
     WAY_ON_DEVICE, false},
    {"through_multisampled_target/multisampled_render_target/pure_device",
     SoftSurfaceKind::kRenderTarget, true, true, WAY_THROUGH_MULTISAMPLED_TARGET, false},
};

void BenchComposeRefused(benchmark::State& state, FrameSize size, RefusedCase refused,
                         Bands bands) {
  EyePair pair = CreateEyePair(size, refused.kind, EmulatedRuntime::kStrict);
  if (refused.multisampled) {
    SetMultisampledKind(pair.left, MultisampledKind::kRenderTarget, EmulatedRuntime::kStrict);
    SetMultisampledKind(pair.right, MultisampledKind::kRenderTarget, EmulatedRuntime::kStrict);
  }
  pair.device.pureDevice = refused.pureDevice;
  LoadSlot(0, 1, bands);
  TimeFramesByWay(state, &pair, 0, refused.way);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(size)));
  state.SetLabel(refused.timedAgainstMemcpy ? WayLabel(refused.way, MemcpyName(size))
                                            : DeviceWayLabel(refused.way));
  DestroyEyePair(pair);
}

}  // namespace

void RegisterRefusedComposeBenchmarks() {
  for (const FrameSize size : kFrameSizes) {
    for (const RefusedCase& refused : kRefusedCases) {
      // The processor's way is timed at the sizes its figures are read at.
      if (refused.timedAgainstMemcpy && size.height < 1080) continue;
      for (const Bands bands : kBandSets) {
        RegisterCase(
            "compose_refused/" + SizeName(size) + "/" + refused.name + "/bands:" + BandsName(bands),
            BenchComposeRefused, size, refused, bands);
      }
    }
  }
}
