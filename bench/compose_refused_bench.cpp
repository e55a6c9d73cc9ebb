// The composition on a runtime that refuses copies within one surface, as
// runtimes that keep the reference's rule do, by the way each kind of first
// surface takes there (both eyes of the kind, the left eye on top):
// - under the lock, for a first surface in system memory or the managed
//   pool: the processor moves both eyes under their locks and paints the
//   bands under the same lock, so the time is the plug-in's own, read
//   against memcpy of the frame (and the peers, which do the same work);
// - on the device, for a render target in the device's memory, lockable or
//   not: what is timed there is the software device's copies and the first
//   touch of each temporary surface's fresh pages, not the plug-in, so the
//   figure of these cases is the runtime calls of a frame.
#include <benchmark/benchmark.h>

#include "bench/bench_frames.h"
#include "bench/bench_registry.h"
#include "bench/bench_ways.h"

namespace {

struct RefusedCase {
  const char* name;
  SoftSurfaceKind kind;
  CompositionWay way;
  bool timedAgainstMemcpy;  // the way's time is the plug-in's
};

constexpr RefusedCase kRefusedCases[] = {
    {"under_lock/image_surface", SoftSurfaceKind::kImage, WAY_UNDER_LOCK, true},
    {"under_lock/managed", SoftSurfaceKind::kManaged, WAY_UNDER_LOCK, true},
    {"on_device/lockable_render_target", SoftSurfaceKind::kLockableRenderTarget, WAY_ON_DEVICE,
     false},
    {"on_device/render_target", SoftSurfaceKind::kRenderTarget, WAY_ON_DEVICE, false},
};

void BenchComposeRefused(benchmark::State& state, FrameSize size, RefusedCase refused,
                         Bands bands) {
  EyePair pair = CreateEyePair(size, refused.kind, EmulatedRuntime::kStrict);
  LoadSlot(0, 1, bands);
  TimeFramesByWay(state, &pair, 0, refused.way);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FrameBytes(size)));
  state.SetLabel(WayLabel(refused.way, refused.timedAgainstMemcpy ? MemcpyName(size) : ""));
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
