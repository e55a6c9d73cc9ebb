/*
 * Composes frames on pairs of Direct3D 8 surfaces in one worker thread, hands them to the
 * plug-in's hook and compares a share of the results with a reference image. RunFrameThread owns
 * the window and the device and walks the kinds and sizes until told to stop; ComposePair does the
 * work for one combination. Progress goes out through atomics that a watchdog may read at any
 * time, while figures, answers and messages are plain fields to be read after the thread has
 * ended. Pauses and device resets happen between pairs, when no surface is held.
 */
#include "tests/win32/soak/frame_thread.h"

// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include "tools/selftest/d3d_status.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/surface_kinds.h"

namespace {

// Frames composed on each pair before it is released: the host's surfaces
// live for more than one frame.
constexpr uint32_t kFramesPerPair = 3;
// Frames above this many pixels are checked one in kLargeFrameSample, to
// keep the readbacks from taking most of the run; smaller ones all.
constexpr uint64_t kCheckedEveryFramePixels = 640 * 480;
constexpr uint64_t kLargeFrameSample = 4;
constexpr size_t kMessagesKept = 20;

// The watchdog reads the pointer from another thread, so `step` must be a string that outlives the
// run, such as a literal.
void EnterStep(FrameThread* t, const char* step) {
  t->progress.step.store(step);
  t->progress.steps.fetch_add(1);
}

void Note(FrameThread* t, const std::string& message) {
  if (t->messages.size() < kMessagesKept) t->messages.push_back(message);
}

// The count goes on after Note has stopped keeping messages, so it may exceed the number of
// messages.
void LoadFailed(FrameThread* t, const std::string& what) {
  ++t->loadFailures;
  Note(t, what);
}

std::string Where(const FrameThread& t, SoakKind kind, const SoakSize& size) {
  return "thread " + std::to_string(t.index) + " (slot " + std::to_string(t.slot) + "), " +
         SoakKindName(kind) + " " + std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A multithreaded device on a window of this thread's, its back buffer
// small: the frames are composed on surfaces of their own.
IDirect3DDevice8* CreateThreadDevice(HWND* window, D3DPRESENT_PARAMETERS* parameters) {
  *window = CreateWindowA("STATIC", "zqk-soak", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  // The window stays in `*window` even when this fails; the caller destroys it.
  if (*window == nullptr || d3d == nullptr) {
    if (d3d != nullptr) d3d->Release();
    return nullptr;
  }
  D3DDISPLAYMODE mode{};
  d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  *parameters = D3DPRESENT_PARAMETERS{};
  parameters->BackBufferWidth = 64;
  parameters->BackBufferHeight = 48;
  // A windowed Direct3D 8 device needs a back buffer that suits the desktop's format.
  // RunFrameThread uses the same format for the pairs.
  parameters->BackBufferFormat = mode.Format;
  parameters->BackBufferCount = 1;
  parameters->SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters->hDeviceWindow = *window;
  parameters->Windowed = TRUE;
  // CreateDevice may write into the structure it is given. It gets a copy, so that `parameters`
  // still holds the original request for a later Reset.
  D3DPRESENT_PARAMETERS asked = *parameters;
  IDirect3DDevice8* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, *window,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                               &asked, &device))) {
    device = nullptr;
  }
  // The device keeps its own reference to the Direct3D object, so this one can go whether or not
  // the creation succeeded.
  d3d->Release();
  return device;
}

HRESULT CreatePairSurface(IDirect3DDevice8* device, SoakKind kind, D3DFORMAT format,
                          const SoakSize& size, OwnedSurface* out) {
  SurfaceKind plain{};
  if (PlainSurfaceKind(kind, &plain)) {
    return CreateSurface(device, plain, format, size.width, size.height, out);
  }
  // The call below writes straight over `out->surface`, so a surface already held there has to be
  // released first.
  ReleaseSurface(out);
  return device->CreateRenderTarget(size.width, size.height, format, D3DMULTISAMPLE_4_SAMPLES,
                                    FALSE, &out->surface);
}

// Tightly packed rows of hashed bytes.
SurfaceImage Pattern(D3DFORMAT format, const SoakSize& size, uint32_t seed) {
  return HashedImage(size.width, size.height, FormatBytes(format), seed);
}

struct Pair {
  SoakKind kind;
  SoakSize size;
  KindFigures* figures;
};

// Composes kFramesPerPair frames on a new pair of surfaces of the kind and
// size, then releases them. New pixels go in before the first frame and
// before each frame checked; the others compose what the last one left.
void ComposePair(FrameThread* t, IDirect3DDevice8* device, D3DFORMAT format, const Pair& pair) {
  // The size is stored before the kind: a watchdog that sees the kind change from -1 then reads
  // the size that belongs to it.
  t->progress.width.store(pair.size.width);
  t->progress.height.store(pair.size.height);
  t->progress.kind.store(static_cast<int32_t>(pair.kind));
  EnterStep(t, "creating the surfaces");
  // Both surfaces must be gone when this function returns, as the caller's next step may be a
  // Reset.
  OwnedSurface first;
  OwnedSurface second;
  HRESULT status = CreatePairSurface(device, pair.kind, format, pair.size, &first);
  if (SUCCEEDED(status)) status = CreatePairSurface(device, pair.kind, format, pair.size, &second);
  if (FAILED(status)) {
    LoadFailed(t, Where(*t, pair.kind, pair.size) + ": no surfaces: " + StatusText(status));
    return;
  }
  const uint64_t pixels = uint64_t{pair.size.width} * pair.size.height;
  const Rect frame{0, 0, int32_t(pair.size.width), int32_t(pair.size.height)};
  std::string why;
  for (uint32_t i = 0; i < kFramesPerPair && !t->stop->load(); ++i) {
    KindFigures& figures = *pair.figures;
    // Counts from 0 within this thread, kind and size, unlike `progress.frame`, which runs over
    // all the thread's pairs.
    const uint64_t number = figures.frames++;
    t->progress.frame.fetch_add(1);
    // At 1024x768, 786432 pixels against a limit of 307200, frames 0, 4, 8 and so on are checked;
    // at 640x480 each one is.
    const bool checked = pixels <= kCheckedEveryFramePixels || number % kLargeFrameSample == 0;
    // Two seeds per frame keep the eyes and successive frames apart: on thread 1, frame 5 gives 11
    // and 12, frame 6 gives 13 and 14.
    const uint32_t seed = static_cast<uint32_t>(t->progress.frame.load() * 2 + t->index);
    SurfaceImage firstPixels;
    SurfaceImage secondPixels;
    // A checked frame needs known input, since the reference is computed from these two images and
    // the first surface may already hold an earlier composed frame.
    if (checked || i == 0) {
      firstPixels = Pattern(format, pair.size, seed);
      secondPixels = Pattern(format, pair.size, seed + 1);
      EnterStep(t, "writing the first eye");
      const bool written = PutPixels(device, first.surface, firstPixels, &why);
      EnterStep(t, "writing the second eye");
      if (!written || !PutPixels(device, second.surface, secondPixels, &why)) {
        LoadFailed(t, Where(*t, pair.kind, pair.size) + ": " + why);
        return;
      }
    }
    if (t->preDisplay != nullptr) {
      EnterStep(t, "in PreDisplay");
      // The hook's result is expected in the first surface, which is the one read back below.
      ++t->answers[t->preDisplay(0, t->slot, reinterpret_cast<PlatformDevice*>(device),
                                 reinterpret_cast<PlatformSurface*>(first.surface),
                                 reinterpret_cast<PlatformSurface*>(second.surface))];
    }
    if (checked) {
      EnterStep(t, "reading the frame back");
      SurfaceImage after;
      if (!GetPixels(device, first.surface, &after, &why)) {
        LoadFailed(t, Where(*t, pair.kind, pair.size) + ": " + why);
        return;
      }
      ++figures.checked;
      // Without a hook the readback still takes place and counts as checked, but there is no
      // composed frame to compare.
      if (t->preDisplay != nullptr) {
        const SurfaceImage expected =
            ReferenceOverUnder(firstPixels, frame, secondPixels, frame, t->settings, true);
        const int64_t row = FirstDifferentPixelRow(after, expected, pair.size.width,
                                                   pair.size.height, FormatColourBits(format));
        if (row != -1) {
          ++figures.wrong;
          Note(t, Where(*t, pair.kind, pair.size) + ": frame " + std::to_string(number) +
                      " wrong from row " + std::to_string(row));
        }
      }
    }
    if (t->options->present) {
      // The host shows every frame it has composed.
      EnterStep(t, "in Present");
      status = device->Present(nullptr, nullptr, nullptr, nullptr);
      if (FAILED(status)) {
        LoadFailed(t,
                   Where(*t, pair.kind, pair.size) + ": Present failed with " + StatusText(status));
        return;
      }
    }
    // Reached only by frames that got through every step; `figures.frames` also counts those that
    // failed on the way.
    t->framesDone->fetch_add(1);
  }
}

// Windows delivers a window's messages to the thread that created it, so each frame thread has to
// empty its own queue.
void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

void StopIfAsked(FrameThread* t) {
  if (!t->pause->asked.load()) return;
  // IsResting in main.cpp compares this text, so both must change together.
  EnterStep(t, "stopped for a measurement");
  StopForMeasurement(t->pause);
}

}  // namespace

void StopForMeasurement(MeasurementPause* pause) {
  // `stopped` goes up before `quiet` and comes down after it. Once MeasureQuietly sees `stopped`
  // at 0, no released thread is still counted in `quiet`, and the next pause starts from a true
  // count.
  pause->stopped.fetch_add(1);
  pause->quiet.fetch_add(1);
  WaitForSingleObject(pause->resume, INFINITE);
  pause->quiet.fetch_sub(1);
  pause->stopped.fetch_sub(1);
}

DWORD WINAPI RunFrameThread(void* parameter) {
  FrameThread* t = static_cast<FrameThread*>(parameter);
  const SoakOptions& options = *t->options;
  // Sized before anything can fail, so that main can index every kind and size even if no device
  // was created.
  t->figures.assign(options.kinds.size(), std::vector<KindFigures>(options.sizes.size()));
  EnterStep(t, "creating the device");
  HWND window = nullptr;
  D3DPRESENT_PARAMETERS parameters{};
  IDirect3DDevice8* device = CreateThreadDevice(&window, &parameters);
  if (device == nullptr) {
    LoadFailed(t, "thread " + std::to_string(t->index) + ": no device");
  } else {
    const D3DFORMAT format = parameters.BackBufferFormat;
    ULONGLONG nextReset = GetTickCount64() + uint64_t{options.resetSeconds} * 1000;
    while (!t->stop->load()) {
      for (size_t k = 0; k < options.kinds.size() && !t->stop->load(); ++k) {
        for (size_t s = 0; s < options.sizes.size() && !t->stop->load(); ++s) {
          // Keeps the watchdog from naming the previous pair while the thread pumps, pauses or
          // resets.
          t->progress.kind.store(-1);
          PumpMessages();
          StopIfAsked(t);
          // Direct3D 8 refuses a Reset while surfaces in video memory are held, so it is done
          // here, before the next pair is created.
          if (GetTickCount64() >= nextReset) {
            EnterStep(t, "in Reset");
            D3DPRESENT_PARAMETERS again = parameters;
            const HRESULT status = device->Reset(&again);
            if (FAILED(status)) {
              LoadFailed(t, "thread " + std::to_string(t->index) + ": Reset failed with " +
                                StatusText(status));
            }
            ++t->resets;
            nextReset = GetTickCount64() + uint64_t{options.resetSeconds} * 1000;
          }
          ComposePair(t, device, format,
                      Pair{options.kinds[k], options.sizes[s], &t->figures[k][s]});
        }
      }
    }
    EnterStep(t, "releasing the device");
    device->Release();
  }
  // DestroyWindow works only from the thread that created the window, so main could not do this
  // later.
  if (window != nullptr) DestroyWindow(window);
  EnterStep(t, "ended");
  // Never taken back: a thread that ends early, for want of a device for instance, does not hold
  // up later measurements.
  t->pause->quiet.fetch_add(1);
  return 0;
}
