// The present-loop benchmark: a game's frame as a stereo host runs it (a
// processor part, the scene into the back buffer and into the second eye's
// render target, then Present), in blocks that differ only in what comes
// before Present: the display hook, nothing, or one whole-surface device
// copy of the second eye into the back buffer. A fourth kind of block times
// the scene alone, run to completion. The kinds take turns, round after
// round, so that drift on a busy machine touches each alike. zqk-display-check
// --bench and the self-test's time step both time frames with it.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct BenchPlan {
  uint32_t blockFrames = 0;
  uint32_t warmUp = 0;  // the first frames of each block, left out
  uint32_t rounds = 0;
  uint32_t cpuMs = 0;
  // false: only the blocks with and without the hook (no copy, no scene).
  bool floors = true;
};

// --frames frames a block, a fifth of them warm-up, four rounds.
BenchPlan PlanBench(uint32_t blockFrames, uint32_t cpuMs);

struct BenchTarget {
  IDirect3DDevice8* device = nullptr;
  // The render target the scene's first eye is drawn into; null: the back
  // buffer.
  IDirect3DSurface8* firstEye = nullptr;
  IDirect3DSurface8* secondEye = nullptr;  // of the back buffer's size, format and samples
  uint32_t width = 0;
  uint32_t height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  // Calls the display hook on `back` and the second eye; false when it
  // faulted, with why.
  std::function<bool(IDirect3DSurface8* back, int32_t* answer, std::string* why)> callHook;
  // Handles the window's messages; false once the window was closed.
  std::function<bool()> pump;
};

// QueryPerformanceCounter's ticks a second.
int64_t TicksPerSecond();

// Ticks of every frame and call kept (warm-up left out).
struct BenchSamples {
  std::vector<int64_t> frameWithHook;
  std::vector<int64_t> frameWithoutHook;
  std::vector<int64_t> frameWithCopy;
  std::vector<int64_t> hookCall;
  std::vector<int64_t> copyCall;
  std::vector<int64_t> scene;
  std::vector<int32_t> answers;  // the hook's, every call
};

// Runs the plan. False with why when a device call failed, the hook
// faulted or the window was closed.
bool RunBenchLoop(const BenchTarget& target, const BenchPlan& plan, BenchSamples* samples,
                  std::string* why);
