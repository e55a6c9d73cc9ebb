/*
 * Times the display hook only for frames known to take the expected way. ComposedByWay composes a
 * real frame through the reporting composer and turns a refusal or another way into a benchmark
 * error; TimeFramesByWay runs it before and after the timed loop. The slot must be loaded first,
 * since its settings are read on each check.
 */
#include "bench/bench_ways.h"

#include "compose/row_map.h"
#include "hooks/hooks.h"
#include "settings/slot_settings.h"

bool ComposedByWay(benchmark::State& state, EyePair* pair, uint32_t slot, CompositionWay expected,
                   ComposeReport* report) {
  // An error set earlier by the case stands; nothing is composed and the report stays as it was.
  if (state.error_occurred()) return false;
  const SlotSettings settings = GetSlotSettings(slot);
  const Rect first{0, 0, static_cast<int32_t>(pair->left->width),
                   static_cast<int32_t>(pair->left->height)};
  const Rect second{0, 0, static_cast<int32_t>(pair->right->width),
                    static_cast<int32_t>(pair->right->height)};
  const int32_t answer = ComposeOverUnderReporting(
      &pair->device, pair->left, &first, pair->right, &second, settings.leftOnTop,
      settings.topBlackLines, settings.midBlackLines, settings.bottomBlackLines, report);
  if (answer != RESULT_OK) {
    const std::string message = "the composer refused the frame (" + std::to_string(answer) + ")";
    state.SkipWithError(message.c_str());
    return false;
  }
  if (report->way != expected) {
    const std::string message = std::string("the frame took the way ") +
                                CompositionWayToString(report->way) + ", not " +
                                CompositionWayToString(expected);
    state.SkipWithError(message.c_str());
    return false;
  }
  return true;
}

void TimeFramesByWay(benchmark::State& state, EyePair* pair, uint32_t slot, CompositionWay way) {
  ComposeReport report{};
  if (!ComposedByWay(state, pair, slot, way, &report)) return;
  // Read after the first check, so a row map built there is not counted against the timed frames.
  const uint32_t buildsBefore = RowMapBuildCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZQK_DD8PreDisplay(0, slot, &pair->device, pair->left, pair->right));
    benchmark::ClobberMemory();
  }
  // kAvgIterations divides the difference by the iterations: 1000 builds in 1000 frames show as 1,
  // none as 0.
  state.counters["rebuilds_per_frame"] =
      benchmark::Counter(RowMapBuildCount() - buildsBefore, benchmark::Counter::kAvgIterations);
  // Again after the timing: the timed frames may have changed what the
  // composer knows of the device, and with it the way.
  if (ComposedByWay(state, pair, slot, way, &report)) CountCalls(state, report);
}

void CountCalls(benchmark::State& state, const ComposeReport& report) {
  // Needs no averaging flag, because the report covers a single frame.
  state.counters["calls_per_frame"] = benchmark::Counter(report.calls);
}

std::string WayLabel(CompositionWay way, const std::string& floor) {
  std::string label = std::string("way=") + CompositionWayToString(way);
  // An empty floor leaves the reference out, so the case is not read against a memcpy.
  if (!floor.empty()) label += " ref=" + floor;
  return label;
}

std::string DeviceWayLabel(CompositionWay way) { return WayLabel(way, "") + " figure=calls"; }
