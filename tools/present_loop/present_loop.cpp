#include "tools/present_loop/present_loop.h"

#include "tools/present_loop/scene.h"
#include "tools/selftest/d3d_status.h"

namespace {

enum class Way { kHook, kNone, kCopy, kScene };

// The side of the surface the scene's completion is read through.
constexpr uint32_t kFenceSide = 8;

int64_t Now() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Direct3D 8 has no queries or fences. Waiting for the device's work to be
// done: copy a corner of the back buffer (the surface drawn last) into a
// small lockable render target and lock that for reading. The runtimes run
// a device's work in order, so the lock can only return once the copy, and
// everything queued before it, has run. Each step works on all three
// runtimes the tool meets: a copy between two default-pool surfaces (a
// multisampled back buffer resolved into a plain one included) and a lock of
// a lockable plain render target. A lock of the back buffer itself would
// not do: it locks on some runtimes only; a readback into system memory
// reads the whole source back on d3d8to9, a cost of its own.
class Fence {
 public:
  explicit Fence(IDirect3DDevice8* device) : device_(device) {}
  Fence(const Fence&) = delete;
  Fence& operator=(const Fence&) = delete;
  ~Fence() {
    if (surface_ != nullptr) surface_->Release();
  }

  HRESULT Create(D3DFORMAT format) {
    return device_->CreateRenderTarget(kFenceSide, kFenceSide, format, D3DMULTISAMPLE_NONE, TRUE,
                                       &surface_);
  }

  // Returns once the device has done all the work queued so far.
  bool Wait(IDirect3DSurface8* back, std::string* why) {
    const RECT corner{0, 0, LONG(kFenceSide), LONG(kFenceSide)};
    const POINT origin{0, 0};
    HRESULT status = device_->CopyRects(back, &corner, 1, surface_, &origin);
    if (FAILED(status)) {
      *why = "the copy that waits for the device failed with " + StatusText(status);
      return false;
    }
    D3DLOCKED_RECT locked{};
    status = surface_->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(status)) {
      *why = "the lock that waits for the device failed with " + StatusText(status);
      return false;
    }
    surface_->UnlockRect();
    return true;
  }

 private:
  IDirect3DDevice8* device_;
  IDirect3DSurface8* surface_ = nullptr;
};

class Loop {
 public:
  Loop(const BenchTarget& target, const BenchPlan& plan, BenchSamples* samples)
      : t_(target), plan_(plan), samples_(samples), fence_(target.device) {
    cpuTicks_ = TicksPerSecond() * plan.cpuMs / 1000;
  }

  bool Run(std::string* why) {
    const HRESULT status = fence_.Create(t_.format);
    if (FAILED(status)) {
      *why = "cannot make the render target that waits for the device: " + StatusText(status);
      return false;
    }
    constexpr Way kWays[] = {Way::kHook, Way::kNone, Way::kCopy, Way::kScene};
    for (uint32_t round = 0; round < plan_.rounds; ++round) {
      for (const Way way : kWays) {
        const bool floor = way == Way::kCopy || way == Way::kScene;
        if (floor && !plan_.floors) continue;
        if (!Block(way, why)) return false;
      }
    }
    return true;
  }

 private:
  // One block: frame i's time runs from its start to the next frame's.
  bool Block(Way way, std::string* why) {
    int64_t start = Now();
    for (uint32_t i = 0; i < plan_.blockFrames; ++i) {
      const bool kept = i >= plan_.warmUp;
      if (!Frame(way, kept, why)) return false;
      const int64_t next = Now();
      if (kept) {
        if (way == Way::kHook) samples_->frameWithHook.push_back(next - start);
        if (way == Way::kNone) samples_->frameWithoutHook.push_back(next - start);
        if (way == Way::kCopy) samples_->frameWithCopy.push_back(next - start);
      }
      start = next;
    }
    return true;
  }

  // The second eye first, then the first eye into the back buffer (or the
  // target's first eye), which is the render target again when the hook is
  // called, as in a game.
  bool DrawScene(IDirect3DSurface8* back, std::string* why) {
    const double seconds = double(frame_++) / 60;
    IDirect3DDevice8* device = t_.device;
    HRESULT status = device->SetRenderTarget(t_.secondEye, nullptr);
    if (SUCCEEDED(status)) status = device->BeginScene();
    if (SUCCEEDED(status)) status = DrawEye(device, Eye::kRight, t_.width, t_.height, seconds);
    if (SUCCEEDED(status)) status = device->EndScene();
    IDirect3DSurface8* first = t_.firstEye != nullptr ? t_.firstEye : back;
    if (SUCCEEDED(status)) status = device->SetRenderTarget(first, nullptr);
    if (SUCCEEDED(status)) status = device->BeginScene();
    if (SUCCEEDED(status)) status = DrawEye(device, Eye::kLeft, t_.width, t_.height, seconds);
    if (SUCCEEDED(status)) status = device->EndScene();
    if (FAILED(status)) {
      *why = "drawing the scene failed with " + StatusText(status);
      return false;
    }
    return true;
  }

  bool Frame(Way way, bool kept, std::string* why) {
    if (!t_.pump()) {
      *why = "the window was closed before the benchmark ended";
      return false;
    }
    IDirect3DSurface8* back = nullptr;
    HRESULT status = t_.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (FAILED(status)) {
      *why = "GetBackBuffer failed with " + StatusText(status);
      return false;
    }
    const bool done = FrameOn(back, way, kept, why);
    back->Release();
    if (!done) return false;
    status = t_.device->Present(nullptr, nullptr, nullptr, nullptr);
    if (FAILED(status)) {
      *why = "Present failed with " + StatusText(status);
      return false;
    }
    return true;
  }

  bool FrameOn(IDirect3DSurface8* back, Way way, bool kept, std::string* why) {
    if (way == Way::kScene) {
      if (!fence_.Wait(back, why)) return false;
      const int64_t before = Now();
      if (!DrawScene(back, why) || !fence_.Wait(back, why)) return false;
      const int64_t after = Now();
      if (kept) samples_->scene.push_back(after - before);
      return true;
    }
    // The game's own processor work: a busy wait, not a sleep, whose end
    // the scheduler cannot delay.
    const int64_t cpuStart = Now();
    while (Now() - cpuStart < cpuTicks_) {
    }
    if (!DrawScene(back, why)) return false;
    if (way == Way::kHook) {
      int32_t answer = 0;
      const int64_t before = Now();
      if (!t_.callHook(back, &answer, why)) return false;
      const int64_t after = Now();
      samples_->answers.push_back(answer);
      if (kept) samples_->hookCall.push_back(after - before);
    } else if (way == Way::kCopy) {
      const int64_t before = Now();
      const HRESULT status = t_.device->CopyRects(t_.secondEye, nullptr, 0, back, nullptr);
      const int64_t after = Now();
      if (FAILED(status)) {
        *why = "the whole-surface CopyRects failed with " + StatusText(status);
        return false;
      }
      if (kept) samples_->copyCall.push_back(after - before);
    }
    return true;
  }

  const BenchTarget& t_;
  const BenchPlan plan_;
  BenchSamples* samples_;
  Fence fence_;
  int64_t cpuTicks_ = 0;
  uint32_t frame_ = 0;
};

}  // namespace

int64_t TicksPerSecond() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

BenchPlan PlanBench(uint32_t blockFrames, uint32_t cpuMs) {
  return BenchPlan{blockFrames, blockFrames / 5, 4, cpuMs, true};
}

bool RunBenchLoop(const BenchTarget& target, const BenchPlan& plan, BenchSamples* samples,
                  std::string* why) {
  Loop loop(target, plan, samples);
  return loop.Run(why);
}
