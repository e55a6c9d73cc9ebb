// --bench: the present loop (tools/present_loop) on the window's device,
// and its figures printed.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/display_check/bench_figures.h"
#include "tools/display_check/display_check_window.h"
#include "tools/present_loop/present_loop.h"
#include "tools/selftest/d3d_status.h"
#include "tools/slots/show.h"

// The figures go to `out_`: a NOTE line saying what was measured, the three
// lines of BenchLines and a NOTE line tallying the hook's answers.
int DisplayCheck::RunBench() {
  const BenchPlan plan = PlanBench(options_.frames, options_.cpuMs);
  const uint32_t w = present_.BackBufferWidth;
  const uint32_t h = present_.BackBufferHeight;
  std::fprintf(out_,
               "NOTE bench: slot %u, %s, bands %s; a %ux%u %s %s back buffer, windowed; %s; %u "
               "rounds of 4 blocks of %u frames, the first %u of each left out\n",
               options_.slot, EyeOrderName(onDisk_.leftOnTop), BandsText(onDisk_).c_str(), w, h,
               FormatName(present_.BackBufferFormat), SamplesName(present_.MultiSampleType),
               runtime_.c_str(), plan.rounds, plan.blockFrames, plan.warmUp);
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  RECT client{};
  GetClientRect(window_, &client);
  if (uint32_t(client.right) != w || uint32_t(client.bottom) != h) {
    std::fprintf(out_,
                 "NOTE bench: the window's inside came out %ldx%ld, not the back buffer's size: "
                 "each frame is presented scaled, at a cost of its own\n",
                 long(client.right), long(client.bottom));
  }
  // Pushes the notes out before the timed loop, so that they stand in the output however the run
  // ends.
  std::fflush(out_);

  BenchTarget target;
  target.device = device_;
  target.secondEye = secondEye_;
  target.width = w;
  target.height = h;
  target.format = present_.BackBufferFormat;
  // Whatever code the hook answers counts as a completed call and goes back through `answer`; only
  // a fault returns false, with its description in `why`.
  target.callHook = [this](IDirect3DSurface8* back, int32_t* answer, std::string* why) {
    const auto preDisplay = plugin_.preDisplay;
    const uint32_t slot = options_.slot;
    PlatformDevice* d = reinterpret_cast<PlatformDevice*>(device_);
    PlatformSurface* a = reinterpret_cast<PlatformSurface*>(back);
    PlatformSurface* b = reinterpret_cast<PlatformSurface*>(secondEye_);
    if (CallGuarded(
            "ZQK_DD8PreDisplay", [&] { *answer = preDisplay(0, slot, d, a, b); }, &fault_)) {
      return true;
    }
    *why = "ZQK_DD8PreDisplay faulted: " + DescribeFault(fault_);
    return false;
  };
  // Messages are handled first, so a wish to leave that arrives in this very call already stops
  // the loop.
  target.pump = [this] {
    Pump();
    return !leave_;
  };
  BenchSamples samples;
  std::string why;
  // A loop that stops early prints no figures, only its reason on `err_`.
  if (!RunBenchLoop(target, plan, &samples, &why)) {
    std::fprintf(err_, "zqk-display-check: %s\n", why.c_str());
    return DISPLAY_CHECK_EXIT_FAILED;
  }

  // The counter's frequency does not change while the system runs, so reading it after the loop
  // still fits the ticks taken during it.
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  BenchFigures figures;
  figures.width = w;
  figures.height = h;
  figures.samples = uint32_t(present_.MultiSampleType);
  figures.cpuMs = options_.cpuMs;
  figures.frequency = frequency.QuadPart;
  // A median is hardly moved by a few frames the system held up, where a mean would be.
  figures.frameWithHook = MedianTicks(samples.frameWithHook);
  figures.frameWithoutHook = MedianTicks(samples.frameWithoutHook);
  figures.hookCall = MedianTicks(samples.hookCall);
  figures.frameWithCopy = MedianTicks(samples.frameWithCopy);
  figures.copyCall = MedianTicks(samples.copyCall);
  figures.scene = MedianTicks(samples.scene);
  for (const std::string& line : BenchLines(figures)) std::fprintf(out_, "%s\n", line.c_str());

  // The distinct answers are found in a sorted copy, then each is counted in the untouched
  // samples: answers 0, 5, 0 leave kinds 0 and 5, tallied as 2 and 1. The sort is signed, so codes
  // with the top bit set come before 0.
  std::vector<int32_t> kinds = samples.answers;
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
  std::string tally;
  for (int32_t kind : kinds) {
    tally += Format("%s%ld x 0x%08lX %s", tally.empty() ? "" : ", ",
                    long(std::count(samples.answers.begin(), samples.answers.end(), kind)),
                    static_cast<unsigned long>(kind), ResultCodeToString(kind));
  }
  std::fprintf(out_, "NOTE bench: the hook answered %s; %u frames of each kind timed\n",
               tally.c_str(), unsigned(samples.frameWithHook.size()));
  std::fflush(out_);
  // The status says that the loop ran to its end; the hook's answers are reported above but do not
  // change it.
  return DISPLAY_CHECK_EXIT_PASSED;
}
