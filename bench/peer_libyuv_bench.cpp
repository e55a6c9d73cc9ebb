// Peer: libyuv's nearest-neighbour ARGBScale squeezing each eye into its half
// of a separate frame. With kFilterNone and a 2:1 squeeze it samples source
// row 2i + 1 where the plug-in takes row 2i: the same work, the other phase.
#include <benchmark/benchmark.h>
#include <libyuv/scale_argb.h>

#include <vector>

#include "bench/bench_frames.h"
#include "bench/bench_registry.h"

namespace {

constexpr uint32_t kLibyuvPhase = 1;

void SqueezeWithLibyuv(const std::vector<uint8_t>& left, const std::vector<uint8_t>& right,
                       std::vector<uint8_t>& frame, FrameSize size) {
  const int width = static_cast<int>(size.width);
  const int height = static_cast<int>(size.height);
  const int pitch = width * 4;
  const int upperRows = height / 2;
  libyuv::ARGBScale(left.data(), pitch, width, height, frame.data(), pitch, width, upperRows,
                    libyuv::kFilterNone);
  libyuv::ARGBScale(right.data(), pitch, width, height, frame.data() + size_t(pitch) * upperRows,
                    pitch, width, height - upperRows, libyuv::kFilterNone);
}

void BenchLibyuv(benchmark::State& state, FrameSize size) {
  const size_t bytes = FrameBytes(size);
  const int32_t pitch = static_cast<int32_t>(size.width * 4);
  std::vector<uint8_t> left(bytes);
  std::vector<uint8_t> right(bytes);
  std::vector<uint8_t> frame(bytes);
  FillEye(left.data(), pitch, size, 0);
  FillEye(right.data(), pitch, size, 1);
  SqueezeWithLibyuv(left, right, frame, size);
  if (!PluginSqueezeMatches(size) ||
      FirstWrongSqueezedRow(frame.data(), pitch, size, kLibyuvPhase) != -1) {
    state.SkipWithError("libyuv and the plug-in do not squeeze the same rows");
  }
  for (auto _ : state) {
    SqueezeWithLibyuv(left, right, frame, size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetLabel(MemcpyReference(size));
}

}  // namespace

void RegisterLibyuvBenchmarks() {
  for (const FrameSize size : kFrameSizes) {
    RegisterCase("peer_libyuv/" + SizeName(size), BenchLibyuv, size);
  }
}
