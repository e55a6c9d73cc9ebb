// zqk_soak: a long run of the plug-in under the load of a busy host, and
// what grew in the process meanwhile; see soak_options.cpp's usage and
// scripts/soak, which runs it on every runtime with and without the plug-in.
#include <windows.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tests/win32/soak/frame_thread.h"
#include "tests/win32/soak/process_usage.h"
#include "tests/win32/soak/soak_options.h"
#include "zqk_version.h"

namespace {

// The process's exit status. kExitStalled comes from CheckProgress, which ends the process on the
// spot; the others are returned by main.
enum ExitStatus : int {
  kExitOk = 0,
  kExitWrong = 1,
  kExitUsage = 2,
  kExitStalled = 3,
  kExitLoadFailed = 4,
};

// Each slot's settings, bands in every place for the first two.
const FrameSettings kSlotSettings[4] = {{1, 10, 20, 10}, {0, 0, 45, 0}, {1, 0, 0, 0}, {0, 3, 2, 1}};

// Creates the slot's key under HKEY_LOCAL_MACHINE or opens it if it is there, and overwrites the
// four values. Writing there normally takes administrator rights; without them the function
// returns false and main gives up before any thread starts.
bool WriteSlotSettings(uint32_t slot, const FrameSettings& settings) {
  const std::string path = "SOFTWARE\\ZQK\\VANTREL\\ORKAS\\" + std::to_string(slot);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::pair<const char*, DWORD> values[] = {{"LeftOnTop", settings.leftOnTop},
                                                  {"TopBlackLines", settings.top},
                                                  {"MidBlackLines", settings.middle},
                                                  {"BottomBlackLines", settings.bottom}};
  bool written = true;
  for (const auto& [name, value] : values) {
    // After the first failure the remaining values are skipped, but the loop still runs out, so
    // the key is closed on both outcomes.
    written =
        written && RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                  sizeof value) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return written;
}

// The plug-in's entry points. decltype takes the pointer types from the hooks' declarations
// without using the functions, so the program needs no link to the plug-in. Both pointers stay
// null in a run without it, and the callers test for that.
struct PluginHooks {
  HMODULE module = nullptr;
  decltype(&ZQK_DD8PostInitialize) postInitialize = nullptr;
  decltype(&ZQK_DD8PreDisplay) preDisplay = nullptr;
};

std::string PluginBesideProgram() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  const size_t slash = folder.find_last_of("\\/");
  // Keeps the separator: "C:\soak\zqk_soak.exe" becomes "C:\soak\". With no separator the folder
  // is empty and the bare file name is left to the loader's search.
  folder.resize(slash == std::string::npos ? 0 : slash + 1);
  return folder + "ZQK60OU_DD8.dll";
}

bool LoadHooks(const std::string& path, PluginHooks* hooks, std::string* error) {
  hooks->module = LoadLibraryA(path.c_str());
  if (hooks->module == nullptr) {
    *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  hooks->postInitialize = reinterpret_cast<decltype(&ZQK_DD8PostInitialize)>(
      reinterpret_cast<void*>(GetProcAddress(hooks->module, "ZQK_DD8PostInitialize")));
  hooks->preDisplay = reinterpret_cast<decltype(&ZQK_DD8PreDisplay)>(
      reinterpret_cast<void*>(GetProcAddress(hooks->module, "ZQK_DD8PreDisplay")));
  // Both entry points are required, so a run never goes on with just one of them.
  if (hooks->postInitialize == nullptr || hooks->preDisplay == nullptr) {
    *error = path + " lacks ZQK_DD8PostInitialize or ZQK_DD8PreDisplay";
    return false;
  }
  return true;
}

// The thread that re-initialises every slot in use over and over.
struct ReinitThread {
  // Slots 0 to `slots` - 1 are called in each round, followed by a sleep of `milliseconds`.
  uint32_t slots = 0;
  uint32_t milliseconds = 0;
  decltype(&ZQK_DD8PostInitialize) postInitialize = nullptr;  // null: none called
  const std::atomic<bool>* stop = nullptr;
  MeasurementPause* pause = nullptr;
  ThreadProgress progress;
  std::map<int32_t, uint64_t> answers;  // read once the thread has ended
  uint64_t calls = 0;
};

// Calls PostInitialize for each slot while the frame threads compose on the same slots. Without
// the plug-in it makes no calls but still sleeps, reports progress and joins the pauses, because
// main counts it among the participants. The pause and the stop flag are looked at between rounds,
// so a round once begun is finished.
DWORD WINAPI RunReinitThread(void* parameter) {
  ReinitThread* t = static_cast<ReinitThread*>(parameter);
  while (!t->stop->load()) {
    if (t->pause->asked.load()) {
      t->progress.step.store("stopped for a measurement");
      StopForMeasurement(t->pause);
    }
    for (uint32_t slot = 0; slot < t->slots && t->postInitialize != nullptr; ++slot) {
      t->progress.step.store("in PostInitialize");
      // This thread has no frames; the number the watchdog prints after "frame" is the slot being
      // initialised.
      t->progress.frame.store(slot);
      t->progress.steps.fetch_add(1);
      ++t->answers[t->postInitialize(0, slot, 0, 0, 0)];
      ++t->calls;
    }
    t->progress.step.store("waiting");
    t->progress.steps.fetch_add(1);
    Sleep(t->milliseconds);
  }
  t->progress.step.store("ended");
  // Stays counted for good, as in RunFrameThread, so a pause never waits for a thread that has
  // ended.
  t->pause->quiet.fetch_add(1);
  return 0;
}

// The watchdog's view of one thread.
struct Watched {
  // `progress` points into the thread's own structure, which must stay in place as long as the
  // watchdog runs.
  std::string name;
  ThreadProgress* progress;
  uint64_t lastSteps = 0;
  ULONGLONG lastChange = 0;
};

// Compares the text and not the pointer, since equal literals in two source files may have
// different addresses. The two strings must match those the threads store.
bool IsResting(const char* step) {
  const std::string text = step;
  return text == "stopped for a measurement" || text == "ended";
}

// Ends the process with kExitStalled when a thread has not moved for
// `stallSeconds`, naming it and where it is.
void CheckProgress(std::vector<Watched>* watched, uint32_t stallSeconds) {
  const ULONGLONG now = GetTickCount64();
  for (Watched& w : *watched) {
    const uint64_t steps = w.progress->steps.load();
    const char* step = w.progress->step.load();
    // A `lastChange` of 0 marks the first look at a thread, whose time starts here. A resting
    // thread has its time renewed at each look, so a long measurement is not taken for a stall,
    // and the full limit applies again once it moves on.
    if (steps != w.lastSteps || IsResting(step) || w.lastChange == 0) {
      w.lastSteps = steps;
      w.lastChange = now;
      continue;
    }
    if (now - w.lastChange < uint64_t{stallSeconds} * 1000) continue;
    std::string where = step;
    const int32_t kind = w.progress->kind.load();
    // The frame threads store the SoakKind value itself, which serves here as an index, so
    // kSoakKinds must list the kinds in the order of their values. The re-initialising thread
    // stays at -1 and gets no kind or size.
    if (kind >= 0 && size_t(kind) < kSoakKindCount) {
      where += std::string(", ") + SoakKindName(kSoakKinds[kind]) + " " +
               std::to_string(w.progress->width.load()) + "x" +
               std::to_string(w.progress->height.load());
    }
    where += ", frame " + std::to_string(w.progress->frame.load());
    std::fprintf(stderr, "zqk_soak: %s made no progress for %" PRIu64 " s: %s\n", w.name.c_str(),
                 uint64_t((now - w.lastChange) / 1000), where.c_str());
    std::printf("result stalled\n");
    // TerminateProcess does not flush the C runtime's buffers, so the result line could be lost
    // without this.
    std::fflush(stdout);
    std::fflush(stderr);
    // An ordinary exit would run the DLLs' detach code, which can wait for a lock that the stuck
    // thread holds.
    TerminateProcess(GetCurrentProcess(), kExitStalled);
  }
}

// `frames` is the total over all frame threads at the time of measuring, and `seconds` counts from
// the start of the run, warm-up included.
struct Sample {
  double seconds;
  uint64_t frames;
  ProcessUsage usage;
};

// Stops every thread between two steps, measures, lets them go on.
Sample MeasureQuietly(MeasurementPause* pause, uint32_t participants, std::vector<Watched>* watched,
                      const SoakOptions& options, const std::atomic<uint64_t>& frames,
                      ULONGLONG start) {
  // The event must be reset before the pause is asked for; a thread arriving in between would find
  // it still set and run straight through.
  ResetEvent(pause->resume);
  pause->asked.store(true);
  // Ended threads are counted too, so this is reached even after some have given up. The watchdog
  // runs meanwhile, because a thread that hangs in a step never arrives.
  while (pause->quiet.load() < participants) {
    Sleep(10);
    CheckProgress(watched, options.stallSeconds);
  }
  Sample sample{double(GetTickCount64() - start) / 1000.0, frames.load(), MeasureProcessUsage()};
  // Cleared before the event is set, so that a released thread does not see the old request and
  // stop again.
  pause->asked.store(false);
  SetEvent(pause->resume);
  // Every thread on its way again before the next pause can be asked.
  while (pause->stopped.load() != 0) {
    Sleep(1);
    CheckProgress(watched, options.stallSeconds);
  }
  std::printf("sample seconds %.1f frames %" PRIu64 " private-bytes %" PRIu64 " handles %u\n",
              sample.seconds, sample.frames, sample.usage.committedPrivateBytes,
              sample.usage.handles);
  std::fflush(stdout);
  return sample;
}

// Least-squares slope of private bytes against frames.
double SlopePerFrame(const std::vector<Sample>& samples) {
  // One point has no slope. The same goes for samples that all have the same frame count, where
  // `sxx` is 0 below.
  if (samples.size() < 2) return 0.0;
  double meanX = 0, meanY = 0;
  for (const Sample& s : samples) {
    meanX += double(s.frames);
    meanY += double(s.usage.committedPrivateBytes);
  }
  meanX /= double(samples.size());
  meanY /= double(samples.size());
  double sxy = 0, sxx = 0;
  // With frames 0, 100, 200 and bytes 1000, 1100, 1300, the means are 100 and about 1133.3, `sxy`
  // is 30000 and `sxx` 20000, which gives 1.5 bytes per frame.
  for (const Sample& s : samples) {
    const double dx = double(s.frames) - meanX;
    sxy += dx * (double(s.usage.committedPrivateBytes) - meanY);
    sxx += dx * dx;
  }
  return sxx == 0 ? 0.0 : sxy / sxx;
}

// Writes "answer:count" pairs in ascending order of the answer: twelve times 0 and once 3 gives
// "0:12,3:1".
std::string AnswersText(const std::map<int32_t, uint64_t>& answers) {
  std::string text;
  for (const auto& [answer, count] : answers) {
    if (!text.empty()) text += ",";
    text += std::to_string(answer) + ":" + std::to_string(count);
  }
  return text.empty() ? "none" : text;
}

// Adds up the calls, not the distinct answers: with RESULT_OK as 0, the counts 0:12 and 3:4 give
// 4.
uint64_t NotOk(const std::map<int32_t, uint64_t>& answers) {
  uint64_t count = 0;
  for (const auto& [answer, n] : answers) {
    if (answer != RESULT_OK) count += n;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  SoakOptions options;
  std::string error;
  if (!ParseSoakOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "zqk_soak: %s\n%s", error.c_str(), kSoakUsage);
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kSoakUsage, stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("zqk_soak %s\n", ZQK_VERSION);
    return kExitOk;
  }

  // Both slots of a two-thread run are re-initialised whatever the threads.
  const uint32_t slots = options.threads > 2 ? options.threads : 2;
  // The settings are written before the first hook is called, and also in a run without the
  // plug-in.
  for (uint32_t slot = 0; slot < slots; ++slot) {
    if (!WriteSlotSettings(slot, kSlotSettings[slot])) {
      std::fprintf(stderr, "zqk_soak: cannot write the settings of slot %u\n", slot);
      return kExitLoadFailed;
    }
  }
  PluginHooks hooks;
  if (options.withPlugin) {
    if (options.pluginPath.empty()) options.pluginPath = PluginBesideProgram();
    if (!LoadHooks(options.pluginPath, &hooks, &error)) {
      std::fprintf(stderr, "zqk_soak: %s\n", error.c_str());
      return kExitLoadFailed;
    }
  }
  std::map<int32_t, uint64_t> firstInitAnswers;
  // Each slot is initialised once here, on the main thread, before a frame thread can call
  // PreDisplay for it. Without the plug-in the pointer is null and the loop does nothing.
  for (uint32_t slot = 0; slot < slots && hooks.postInitialize != nullptr; ++slot) {
    ++firstInitAnswers[hooks.postInitialize(0, slot, 0, 0, 0)];
  }

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> framesDone{0};
  MeasurementPause pause;
  // Manual-reset, so that one SetEvent frees all the waiting threads, and set from the start, as
  // no pause is under way.
  pause.resume = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  // Given its full size at once: the threads and the watchdog hold pointers to the elements, and
  // the atomics inside make an element impossible to move.
  std::vector<FrameThread> frameThreads(options.threads);
  ReinitThread reinit;
  reinit.slots = slots;
  reinit.milliseconds = options.reinitMilliseconds;
  reinit.postInitialize = hooks.postInitialize;
  reinit.stop = &stop;
  reinit.pause = &pause;

  std::vector<HANDLE> handles;
  std::vector<Watched> watched;
  const ULONGLONG start = GetTickCount64();
  for (uint32_t i = 0; i < options.threads; ++i) {
    FrameThread& t = frameThreads[i];
    t.index = i;
    t.slot = i;
    t.settings = kSlotSettings[i];
    t.options = &options;
    t.preDisplay = hooks.preDisplay;
    t.stop = &stop;
    t.pause = &pause;
    t.framesDone = &framesDone;
    handles.push_back(CreateThread(nullptr, 0, RunFrameThread, &t, 0, nullptr));
    watched.push_back(Watched{
        "frame thread " + std::to_string(i) + " (slot " + std::to_string(i) + ")", &t.progress});
  }
  handles.push_back(CreateThread(nullptr, 0, RunReinitThread, &reinit, 0, nullptr));
  watched.push_back(Watched{"the re-initialising thread", &reinit.progress});
  for (HANDLE handle : handles) {
    if (handle == nullptr) {
      std::fprintf(stderr, "zqk_soak: cannot start a thread\n");
      return kExitLoadFailed;
    }
  }
  // The frame threads and the re-initialising one; a measurement waits until all of them are
  // quiet.
  const uint32_t participants = static_cast<uint32_t>(handles.size());

  // The warm-up is part of the run's length, not added to it: both times count from `start`.
  const ULONGLONG warmUpEnd = start + uint64_t{WarmUpSeconds(options)} * 1000;
  const ULONGLONG end = start + uint64_t{options.seconds} * 1000;
  // The first sample falls at the end of the warm-up, which makes it the baseline for the later
  // ones.
  ULONGLONG nextSample = warmUpEnd;
  std::vector<Sample> samples;
  for (;;) {
    Sleep(100);
    CheckProgress(&watched, options.stallSeconds);
    const ULONGLONG now = GetTickCount64();
    // Reaching the end forces a last sample even if the interval is not over. `now` is read before
    // the measurement, so the test below agrees with this one and the loop does not leave without
    // that sample.
    if (now >= nextSample || now >= end) {
      samples.push_back(MeasureQuietly(&pause, participants, &watched, options, framesDone, start));
      // Counted from the end of the measurement, so the time spent waiting for the threads does
      // not shorten the next interval.
      nextSample = GetTickCount64() + uint64_t{options.sampleSeconds} * 1000;
    }
    if (now >= end) break;
  }
  stop.store(true);
  // Waits a second at a time, not without limit, so that the watchdog still catches a thread that
  // hangs while winding down.
  while (WaitForMultipleObjects(DWORD(handles.size()), handles.data(), TRUE, 1000) ==
         WAIT_TIMEOUT) {
    CheckProgress(&watched, options.stallSeconds);
  }
  // The threads have ended, so their plain fields can be read from here on without locks.
  for (HANDLE handle : handles) CloseHandle(handle);

  // Figures, one per line, "name value...".
  std::printf("plugin %s\n", options.withPlugin ? "on" : "off");
  std::printf("threads %u\nseconds %u\nwarm-up-seconds %u\n", options.threads, options.seconds,
              WarmUpSeconds(options));
  uint64_t frames = 0, checked = 0, wrong = 0, resets = 0, loadFailures = 0;
  std::map<int32_t, uint64_t> answers;
  for (size_t k = 0; k < options.kinds.size(); ++k) {
    for (size_t s = 0; s < options.sizes.size(); ++s) {
      KindFigures sum;
      for (const FrameThread& t : frameThreads) {
        sum.frames += t.figures.empty() ? 0 : t.figures[k][s].frames;
        sum.checked += t.figures.empty() ? 0 : t.figures[k][s].checked;
        sum.wrong += t.figures.empty() ? 0 : t.figures[k][s].wrong;
      }
      std::printf("kind %s %ux%u frames %" PRIu64 " checked %" PRIu64 " wrong %" PRIu64 "\n",
                  SoakKindName(options.kinds[k]), options.sizes[s].width, options.sizes[s].height,
                  sum.frames, sum.checked, sum.wrong);
      frames += sum.frames;
      checked += sum.checked;
      wrong += sum.wrong;
    }
  }
  // The messages go to stderr, which keeps the "name value" lines on stdout whole for whoever
  // reads them.
  for (const FrameThread& t : frameThreads) {
    for (const auto& [answer, count] : t.answers) answers[answer] += count;
    resets += t.resets;
    loadFailures += t.loadFailures;
    for (const std::string& message : t.messages) {
      std::fprintf(stderr, "zqk_soak: %s\n", message.c_str());
    }
  }
  // The first calls add to the answers but not to `reinit.calls`: with 2 slots and 10 later calls,
  // "reinits" says 10 while the counts in "reinit-answers" add up to 12.
  for (const auto& [answer, count] : firstInitAnswers) reinit.answers[answer] += count;
  const uint64_t answersNotOk = NotOk(answers) + NotOk(reinit.answers);
  std::printf("frames %" PRIu64 "\nchecked-frames %" PRIu64 "\nwrong-frames %" PRIu64 "\n", frames,
              checked, wrong);
  std::printf("display-answers %s\nreinits %" PRIu64 "\nreinit-answers %s\n",
              AnswersText(answers).c_str(), reinit.calls, AnswersText(reinit.answers).c_str());
  std::printf("answers-not-0 %" PRIu64 "\nresets %" PRIu64 "\nload-failures %" PRIu64 "\n",
              answersNotOk, resets, loadFailures);
  // Two measurements say nothing of a trend: the growth needs three (a run
  // of 20 s after the warm-up).
  std::printf("samples %zu\n", samples.size());
  if (samples.size() >= 3) {
    // A runtime may hold a frame's buffers for a while after the frame (a
    // release queued to its own thread): a sample can catch them. What
    // stays is the floor, so the growth is the lowest sample of the last
    // third against the lowest of the first.
    const size_t third = samples.size() / 3 > 0 ? samples.size() / 3 : 1;
    // With 7 samples a third is 2: `low` is sought among samples 0 and 1, `lowAtEnd` among 5 and
    // 6. The starting values already lie in their own thirds.
    const Sample* low = &samples.front();
    const Sample* lowAtEnd = &samples.back();
    uint64_t highest = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      const uint64_t bytes = samples[i].usage.committedPrivateBytes;
      if (i < third && bytes < low->usage.committedPrivateBytes) low = &samples[i];
      if (i >= samples.size() - third && bytes < lowAtEnd->usage.committedPrivateBytes) {
        lowAtEnd = &samples[i];
      }
      if (bytes > highest) highest = bytes;
    }
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    // Frames and hours span the first to the last sample, even where the two lows were taken at
    // other samples in their thirds.
    const uint64_t framesSince = last.frames - first.frames;
    // Converted to signed before subtracting, as the memory may have shrunk and an unsigned
    // difference would wrap to a huge number.
    const int64_t growth =
        int64_t(lowAtEnd->usage.committedPrivateBytes) - int64_t(low->usage.committedPrivateBytes);
    const double hours = (last.seconds - first.seconds) / 3600.0;
    std::printf("frames-after-warm-up %" PRIu64 "\n", framesSince);
    std::printf("private-bytes-after-warm-up %" PRIu64 "\nprivate-bytes-at-end %" PRIu64 "\n",
                low->usage.committedPrivateBytes, lowAtEnd->usage.committedPrivateBytes);
    std::printf("private-bytes-highest %" PRIu64 "\n", highest);
    std::printf("private-growth-bytes %" PRId64 "\n", growth);
    std::printf("private-growth-per-frame %.2f\n",
                framesSince == 0 ? 0.0 : double(growth) / double(framesSince));
    std::printf("private-slope-per-frame %.2f\n", SlopePerFrame(samples));
    std::printf("private-growth-per-hour %.0f\n", hours <= 0 ? 0.0 : double(growth) / hours);
    // Handles are compared between the first and the last sample directly, not by the lows used
    // for memory.
    std::printf("handles-after-warm-up %u\nhandles-at-end %u\nhandle-growth %d\n",
                first.usage.handles, last.usage.handles,
                int(last.usage.handles) - int(first.usage.handles));
  }
  int status = kExitOk;
  const char* result = "ok";
  // Wrong frames or answers outrank load failures: a run with both ends as "wrong". Memory and
  // handle growth are printed but do not affect the status.
  if (wrong != 0 || answersNotOk != 0) {
    status = kExitWrong;
    result = "wrong";
  } else if (loadFailures != 0) {
    status = kExitLoadFailed;
    result = "load-failed";
  }
  std::printf("result %s\n", result);
  std::fflush(stdout);
  return status;
}
