// One of the soak's frame threads: a device of its own on a window of its
// own, and frames composed through the plug-in on every kind and size in
// turn for its own slot, checked against the reference frame, each frame
// presented (unless the options say not); the device Reset now and then,
// every surface of the thread released first. Between two pairs of
// surfaces it holds nothing and stops there while the process is measured.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hooks/hooks.h"
#include "tests/support/reference_frame.h"
#include "tests/win32/soak/soak_options.h"

// Where a thread is, for the watchdog: `steps` moves at every step begun.
struct ThreadProgress {
  std::atomic<uint64_t> steps{0};
  std::atomic<const char*> step{"starting"};
  std::atomic<int32_t> kind{-1};  // index into kSoakKinds; -1 between pairs
  std::atomic<uint32_t> width{0};
  std::atomic<uint32_t> height{0};
  std::atomic<uint64_t> frame{0};  // the thread's frames begun
};

// The threads' meeting point for a measurement: while `asked`, each thread
// stops between two steps and counts itself in `quiet` and `stopped` until
// `resume` is set; a thread that has ended stays counted in `quiet`.
struct MeasurementPause {
  std::atomic<bool> asked{false};
  std::atomic<uint32_t> quiet{0};
  std::atomic<uint32_t> stopped{0};
  HANDLE resume = nullptr;  // manual-reset event
};

// Waits there while a measurement is asked for.
void StopForMeasurement(MeasurementPause* pause);

struct KindFigures {
  uint64_t frames = 0;
  uint64_t checked = 0;
  uint64_t wrong = 0;
};

struct FrameThread {
  // Set before the thread starts.
  uint32_t index = 0;
  uint32_t slot = 0;
  FrameSettings settings{};
  const SoakOptions* options = nullptr;
  decltype(&ZQK_DD8PreDisplay) preDisplay = nullptr;  // null: no hook called
  const std::atomic<bool>* stop = nullptr;
  MeasurementPause* pause = nullptr;
  std::atomic<uint64_t>* framesDone = nullptr;  // shared by every thread

  ThreadProgress progress;

  // Read once the thread has ended.
  std::vector<std::vector<KindFigures>> figures;  // [kind in options][size in options]
  std::map<int32_t, uint64_t> answers;
  uint64_t resets = 0;
  uint64_t loadFailures = 0;
  std::vector<std::string> messages;  // the first failures and wrong frames, in words
};

// The thread's procedure; `parameter` is its FrameThread.
DWORD WINAPI RunFrameThread(void* parameter);
