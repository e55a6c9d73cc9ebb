// The band fill, FillSurfaceRect, over a full-width band beside memset of the
// same bytes: black (what the bands paint, one byte value) and a colour whose
// pixel bytes differ (the pixel walk).
#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>

#include "bench/bench_frames.h"
#include "bench/bench_registry.h"
#include "fill/fill_surface_rect.h"
#include "fill/pixel_format.h"

namespace {

constexpr uint32_t kBandWidth = 1920;
constexpr uint32_t kBandRows = 45;  // the middle band of a 0/45/0 frame at 1080p
constexpr uint32_t kSurfaceRows = 1080;
constexpr ColorRef kColour = 0x00336699;

struct FillFormat {
  uint32_t code;
  const char* name;
};

constexpr FillFormat kFillFormats[] = {{FORMAT_X8R8G8B8, "32bit"},
                                       {FORMAT_R8G8B8, "24bit"},
                                       {FORMAT_R5G6B5, "16bit"},
                                       {FORMAT_R3G3B2, "8bit"}};

std::string BandName() { return std::to_string(kBandWidth) + "x" + std::to_string(kBandRows); }

size_t BandBytes(const PlatformSurface* surface) { return size_t(surface->pitch) * kBandRows; }

// One surface per format for the whole run, shared by the fill and its
// memset, so both write the very same memory.
PlatformSurface* BandSurface(FillFormat format) {
  static PlatformSurface* surfaces[std::size(kFillFormats)];
  for (size_t i = 0; i < std::size(kFillFormats); ++i) {
    if (kFillFormats[i].code != format.code) continue;
    if (surfaces[i] == nullptr)
      surfaces[i] = SoftSurfaceCreate(format.code, kBandWidth, kSurfaceRows);
    return surfaces[i];
  }
  return nullptr;
}

void BenchMemset(benchmark::State& state, FillFormat format) {
  PlatformSurface* surface = BandSurface(format);
  const size_t bytes = BandBytes(surface);
  for (auto _ : state) {
    std::memset(surface->bits, 0, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BenchFill(benchmark::State& state, FillFormat format, ColorRef colour) {
  PlatformSurface* surface = BandSurface(format);
  if (FillSurfaceRect(surface, colour, 0, 0, kBandWidth, kBandRows) != 0) {
    state.SkipWithError("the fill refused the surface");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(FillSurfaceRect(surface, colour, 0, 0, kBandWidth, kBandRows));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BandBytes(surface)));
  state.SetLabel(std::string("ref=memset/") + format.name + "/" + BandName());
}

}  // namespace

void RegisterFillBenchmarks() {
  for (const FillFormat format : kFillFormats) {
    const std::string suffix = std::string(format.name) + "/" + BandName();
    RegisterCase("memset/" + suffix, BenchMemset, format);
    RegisterCase("fill/" + suffix + "/black", BenchFill, format, ColorRef{0});
    RegisterCase("fill/" + suffix + "/colour", BenchFill, format, kColour);
  }
}
