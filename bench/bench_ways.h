// The way each case times. A case names it in its label ("way=in-place",
// the log's word for it) and checks, from the composer's report of frames
// made outside the timing, that the plug-in took that way: a case whose
// frames take another way ends with an error instead of a figure.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_frames.h"
#include "compose/compose_report.h"

// Composes one frame of `slot` on `pair` as the display hook does, with
// the slot's settings and the whole surfaces, and keeps its report. Ends
// the case with an error, and answers false, when the frame is refused or
// composed by a way other than `expected`.
bool ComposedByWay(benchmark::State& state, EyePair* pair, uint32_t slot, CompositionWay expected,
                   ComposeReport* report);

// Times the display hook on `pair` with `slot` between two frames that
// check the way (the first also builds the row map). Counts the runtime
// calls of a frame ("calls_per_frame") and the row-map builds the timed
// frames made ("rebuilds_per_frame").
void TimeFramesByWay(benchmark::State& state, EyePair* pair, uint32_t slot, CompositionWay way);

// The counter of a frame's runtime calls, from its report.
void CountCalls(benchmark::State& state, const ComposeReport& report);

// "way=<word>", then " ref=<floor>" when the case's time is read against a
// floor, or " figure=calls" when what it times is the software device's
// work rather than the plug-in's; the table script reads them.
std::string WayLabel(CompositionWay way, const std::string& floor);
std::string DeviceWayLabel(CompositionWay way);
