#include "tools/selftest/frame_timing.h"

#include <memory>
#include <string>
#include <vector>

#include "tools/present_loop/present_loop.h"
#include "tools/present_loop/scene.h"
#include "tools/present_loop/tick_figures.h"
#include "tools/selftest/frame_check.h"
#include "tools/selftest/own_log.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/refusing_device.h"
#include "tools/selftest/surface_kinds.h"

namespace {

// A ratio above this gets a reason beside it.
constexpr int64_t kNotableRatio = 2;

// A device as a game makes one, on a hidden window of its own: windowed, a
// back buffer of the frame's size in the desktop format that does not lock.
struct GameDevice {
  GameDevice() = default;
  GameDevice(const GameDevice&) = delete;
  GameDevice& operator=(const GameDevice&) = delete;
  ~GameDevice() {
    if (counting != nullptr) counting->Release();
    if (device != nullptr) device->Release();
    if (window != nullptr) DestroyWindow(window);
  }

  HRESULT Create(const Device& main, const FrameJob& job, D3DMULTISAMPLE_TYPE type) {
    window = CreateWindowA("STATIC", "zqk-selftest", WS_POPUP, 0, 0, int(job.width),
                           int(job.height), nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) return E_FAIL;
    D3DPRESENT_PARAMETERS present{};
    present.BackBufferWidth = job.width;
    present.BackBufferHeight = job.height;
    present.BackBufferFormat = main.desktopFormat;
    present.BackBufferCount = 1;
    present.MultiSampleType = type;
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present.hDeviceWindow = window;
    present.Windowed = TRUE;
    const HRESULT status =
        main.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device);
    if (FAILED(status)) {
      device = nullptr;
      return status;
    }
    PrepareSceneStates(device);
    counting = CreateCountingDevice(device);
    return counting != nullptr ? D3D_OK : E_OUTOFMEMORY;
  }

  HWND window = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DDevice8* counting = nullptr;  // the same device, counting the plug-in's calls
};

// One kind as timed: the plug-in's first surface and its second, and where
// the scene's two eyes are drawn.
struct TimedKind {
  std::string name;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  OwnedSurface first;
  OwnedSurface second;
  OwnedSurface sceneSecond;  // the scene's second eye when the kind's own cannot be drawn into
};

bool DrawnInto(SurfaceKind kind) {
  return kind == SurfaceKind::kLockableRenderTarget || kind == SurfaceKind::kRenderTarget ||
         kind == SurfaceKind::kRenderTargetTexture;
}

// Makes the kind's two surfaces (beside the back buffer, the second eye is a
// render target, as a stereo host draws it) in the first format the device
// makes both in. False with why.
bool MakeKind(IDirect3DDevice8* d, SurfaceKind kind, D3DMULTISAMPLE_TYPE type, const FrameJob& job,
              D3DFORMAT desktop, TimedKind* k, std::string* why) {
  const bool back = kind == SurfaceKind::kBackBuffer;
  for (D3DFORMAT format : SELFTEST_FORMATS) {
    if (back && format != desktop) continue;
    if (FAILED(CreateSurface(d, kind, format, job.width, job.height, &k->first))) continue;
    const HRESULT second =
        back ? d->CreateRenderTarget(job.width, job.height, format, type, FALSE, &k->second.surface)
             : CreateSurface(d, kind, format, job.width, job.height, &k->second);
    if (FAILED(second)) {
      k->second.surface = nullptr;
      continue;
    }
    k->format = format;
    break;
  }
  if (k->format == D3DFMT_UNKNOWN) {
    *why = back ? "the back buffer is in none of the formats tried"
                : "the device refuses two surfaces of this kind in every format tried";
    return false;
  }
  if (!back && !DrawnInto(kind)) {
    // The scene is drawn as a game draws it; the plug-in recomposes the
    // card in the kind's own surfaces.
    const HRESULT status = d->CreateRenderTarget(
        job.width, job.height, desktop, D3DMULTISAMPLE_NONE, FALSE, &k->sceneSecond.surface);
    if (FAILED(status)) {
      k->sceneSecond.surface = nullptr;
      *why = "cannot make the scene's second eye: " + StatusText(status);
      return false;
    }
    return PutPixels(d, k->first.surface, EncodePicture(*job.leftCard, k->format), why) &&
           PutPixels(d, k->second.surface, EncodePicture(*job.rightCard, k->format), why);
  }
  return true;
}

struct KindFigures {
  int64_t with = 0;
  int64_t without = 0;
  int64_t hook = 0;
  int64_t frequency = 1;
  LoggedFrame logged;
};

// "; above 2x: ..." for a notable ratio: where the frame's extra time went.
std::string Reason(const KindFigures& f) {
  if (f.without <= 0 || f.with < kNotableRatio * f.without) return "";
  const auto ms = [&](int64_t ticks) { return TicksAsMilliseconds(ticks, f.frequency); };
  std::string reason =
      "; above 2x: the frame without the hook takes only " + ms(f.without) + " ms, and ";
  if (2 * f.hook >= f.with - f.without) {
    reason += "the hook's call itself takes " + ms(f.hook) + " ms";
  } else {
    reason += "the device's work its " + (f.logged.calls.empty() ? "" : f.logged.calls + " ") +
              "runtime calls queued shows in Present";
  }
  if (!f.logged.deviceLocks.empty() && f.logged.deviceLocks != "0") {
    reason += "; it locks " + f.logged.deviceLocks +
              " surface(s) in the device's memory, each waiting for the device";
  }
  return reason;
}

// Times one kind. Returns false with why when it could not be timed;
// `faulted` when the hook faulted.
bool TimeKind(const GameDevice& game, D3DFORMAT desktop, const Plugin& plugin, const FrameJob& job,
              SurfaceKind kind, D3DMULTISAMPLE_TYPE type, KindFigures* figures, TimedKind* k,
              std::string* why, HookFault* fault, bool* faulted) {
  IDirect3DDevice8* d = game.device;
  if (!MakeKind(d, kind, type, job, desktop, k, why)) return false;
  const auto preDisplay = plugin.preDisplay;
  const uint32_t slot = job.slot;
  PlatformSurface* a = reinterpret_cast<PlatformSurface*>(k->first.surface);
  PlatformSurface* b = reinterpret_cast<PlatformSurface*>(k->second.surface);
  auto compose = [&](IDirect3DDevice8* on, int32_t* answer) {
    PlatformDevice* platformDevice = reinterpret_cast<PlatformDevice*>(on);
    const bool done = CallGuarded(
        "ZQK_DD8PreDisplay", [&] { *answer = preDisplay(0, slot, platformDevice, a, b); }, fault);
    *faulted = !done;
    return done;
  };
  // One call first, untimed and watched: the way and the calls the log
  // gives (the plug-in also builds its row map then).
  job.log->BeforeFrame();
  int32_t answer = 0;
  if (!compose(game.counting, &answer)) return false;
  figures->logged = job.log->AfterFrame(
      LogShapeKey(game.counting, k->first.surface, nullptr, k->second.surface, nullptr), answer);

  const bool back = kind == SurfaceKind::kBackBuffer;
  BenchTarget target;
  target.device = d;
  target.firstEye = back ? nullptr : DrawnInto(kind) ? k->first.surface : nullptr;
  target.secondEye = k->sceneSecond.surface != nullptr ? k->sceneSecond.surface : k->second.surface;
  target.width = job.width;
  target.height = job.height;
  target.format = desktop;
  // The timed calls go through the counting wrapper too: the plug-in then
  // sees one device only, whose shapes the log has told, and a later step's
  // device made at a freed device's address cannot pass for a known one.
  target.callHook = [&](IDirect3DSurface8*, int32_t* hookAnswer, std::string* hookWhy) {
    if (compose(game.counting, hookAnswer)) return true;
    *hookWhy = "ZQK_DD8PreDisplay faulted";
    return false;
  };
  target.pump = [&] {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    return true;
  };
  BenchPlan plan = PlanBench(job.frames, 0);
  plan.floors = false;
  BenchSamples samples;
  if (!RunBenchLoop(target, plan, &samples, why)) return false;
  figures->with = MedianTicks(samples.frameWithHook);
  figures->without = MedianTicks(samples.frameWithoutHook);
  figures->hook = MedianTicks(samples.hookCall);
  figures->frequency = TicksPerSecond();
  return true;
}

// The multisample type a multisampled back buffer is timed with: 4 samples
// where offered (as zqk-display-check --bench --samples 4), else the first
// offered; none when none is.
D3DMULTISAMPLE_TYPE TimedSamples(const Device& main) {
  D3DMULTISAMPLE_TYPE first = D3DMULTISAMPLE_NONE;
  for (int type = 2; type <= 16; ++type) {
    const auto t = D3DMULTISAMPLE_TYPE(type);
    if (FAILED(main.d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                    main.desktopFormat, TRUE, t))) {
      continue;
    }
    if (t == D3DMULTISAMPLE_4_SAMPLES) return t;
    if (first == D3DMULTISAMPLE_NONE) first = t;
  }
  return first;
}

}  // namespace

StepOutcome TimeFrames(const Device& device, const Plugin& plugin, const FrameJob& job,
                       Report* report, HookFault* fault) {
  if (!job.bandsFit) {
    report->Note("time: not measured, the plug-in refuses a frame whose bands do not fit");
    return StepOutcome::kContinue;
  }
  const BenchPlan plan = PlanBench(job.frames, 0);
  report->Note(Format(
      "time %ux%u, slot %u: frames of a present loop on a device of its own (a %s back buffer "
      "that does not lock): the scene, ZQK_DD8PreDisplay on two surfaces of the kind, Present; "
      "median frame with the hook and without it, the hook's own call, in ms; %u rounds of a "
      "block of %u frames each, the first %u of each left out; way, calls and device-locks from "
      "the plug-in's log of an untimed first call",
      job.width, job.height, job.slot, FormatName(device.desktopFormat), plan.rounds,
      plan.blockFrames, plan.warmUp));
  struct Case {
    SurfaceKind kind;
    D3DMULTISAMPLE_TYPE type;
  };
  std::vector<Case> cases;
  for (SurfaceKind kind : kSurfaceKinds) cases.push_back({kind, D3DMULTISAMPLE_NONE});
  const D3DMULTISAMPLE_TYPE samples = TimedSamples(device);
  if (samples != D3DMULTISAMPLE_NONE) cases.push_back({SurfaceKind::kBackBuffer, samples});
  // A count the log does not give reads unknown, as the way does.
  const auto count = [](const std::string& logged) { return logged.empty() ? "unknown" : logged; };
  // One device for the plain kinds, as the plug-in meets one device in a
  // game (a fresh device a kind could reuse the last one's address, which
  // the log would take for the same device); one for the multisampled.
  std::unique_ptr<GameDevice> game;
  D3DMULTISAMPLE_TYPE gameType = D3DMULTISAMPLE_NONE;
  HRESULT made = D3D_OK;
  for (const Case& c : cases) {
    const std::string name = c.type == D3DMULTISAMPLE_NONE
                                 ? std::string(SurfaceKindName(c.kind))
                                 : Format("multisampled-back-buffer(%d)", int(c.type));
    if (game == nullptr || gameType != c.type) {
      game.reset();
      game = std::make_unique<GameDevice>();
      gameType = c.type;
      made = game->Create(device, job, c.type);
    }
    if (FAILED(made)) {
      report->Note("time " + name + ": not measured, no device of its own: " + StatusText(made));
      continue;
    }
    KindFigures f;
    TimedKind k;
    std::string why;
    bool faulted = false;
    if (!TimeKind(*game, device.desktopFormat, plugin, job, c.kind, c.type, &f, &k, &why, fault,
                  &faulted)) {
      if (faulted) {
        report->Fail("time " + name + ": ZQK_DD8PreDisplay faulted: " + DescribeFault(*fault));
        return StepOutcome::kFaulted;
      }
      report->Note("time " + name + ": not measured, " + why);
      continue;
    }
    const auto ms = [&](int64_t ticks) { return TicksAsMilliseconds(ticks, f.frequency); };
    report->Note("time " + name + " " + FormatName(k.format) + ": with " + ms(f.with) +
                 " ms without " + ms(f.without) + " ms hook " + ms(f.hook) + " ms ratio " +
                 RatioText(f.with, f.without) + " way " + f.logged.way + " calls " +
                 count(f.logged.calls) + " device-locks " + count(f.logged.deviceLocks) +
                 Reason(f));
  }
  return StepOutcome::kContinue;
}
