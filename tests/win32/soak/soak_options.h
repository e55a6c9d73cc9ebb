// The soak's command line.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "tools/selftest/surface_kinds.h"

// The kinds of surface pair a frame is composed on.
enum class SoakKind {
  kImage,                 // two image surfaces in system memory
  kRenderTarget,          // two render targets that do not lock
  kLockableRenderTarget,  // two lockable render targets
  kRenderTargetTexture,   // level 0 of two render-target textures
  kManagedTexture,        // level 0 of two managed textures
  kMultisampledPair,      // two 4-sample render targets that do not lock
};

inline constexpr SoakKind kSoakKinds[] = {SoakKind::kImage,
                                          SoakKind::kRenderTarget,
                                          SoakKind::kLockableRenderTarget,
                                          SoakKind::kRenderTargetTexture,
                                          SoakKind::kManagedTexture,
                                          SoakKind::kMultisampledPair};
inline constexpr size_t kSoakKindCount = std::size(kSoakKinds);

// The self-test's kind both surfaces of a plain pair are made as; false for
// the multisampled pair, which the self-test makes no kind of.
bool PlainSurfaceKind(SoakKind kind, SurfaceKind* surface);

// The self-test's name of a plain pair's kind, else "multisampled-pair".
const char* SoakKindName(SoakKind kind);

struct SoakSize {
  uint32_t width;
  uint32_t height;
};

struct SoakOptions {
  uint32_t seconds = 20;       // of frames after the devices are made
  uint32_t warmUpSeconds = 0;  // before the first measurement; see kDefaultWarmUp
  bool warmUpGiven = false;
  uint32_t threads = 2;         // frame threads, each with its own device and slot
  std::vector<SoakKind> kinds;  // every kind when empty
  std::vector<SoakSize> sizes;  // kDefaultSizes when empty
  bool withPlugin = true;       // false: the same load, no hook called, the DLL not loaded
  bool present = true;          // false: no Present after a frame
  std::string pluginPath;       // ZQK60OU_DD8.dll beside the program when empty
  uint32_t resetSeconds = 10;   // between Resets of each device
  uint32_t reinitMilliseconds = 50;
  uint32_t sampleSeconds = 10;  // between measurements after the warm-up
  uint32_t stallSeconds = 120;  // without progress before the watchdog stops the run
  bool help = false;
  bool version = false;
};

inline constexpr SoakSize kDefaultSizes[] = {{320, 240}, {333, 257}, {640, 480}, {1920, 1080}};

// A quarter of the run, at most two minutes, unless --warm-up says.
uint32_t WarmUpSeconds(const SoakOptions& options);

// False with `error` naming the argument that was wrong.
bool ParseSoakOptions(int argc, const char* const* argv, SoakOptions* options, std::string* error);

extern const char* const kSoakUsage;
