// The plug-in driven from two threads at once, each with its own device,
// slot, settings and frame height, as a host with two windows or displays
// does: every frame must come out as the out-of-place model says for its own
// slot.
#include <gtest/gtest.h>

#include <string>

#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"
#include "tools/selftest/pixel_rows.h"

namespace {

constexpr UINT kWidth = 48;

// One thread's frames and what came of them; filled on that thread, read
// after it has ended.
struct ThreadFrames {
  uint32_t slot;
  FrameSettings settings;  // what the slot was configured with
  UINT height;
  SurfaceKind kind;
  uint32_t frames;
  uint32_t composed;
  uint32_t wrong;         // composed unlike the model
  uint32_t notAnswered0;  // a result other than RESULT_OK
  std::string failure;    // why the thread could not run all its frames
};

// Stages, composes and checks one frame on the thread's own surfaces. False,
// with the reason, when the pixels could not be moved.
bool ComposeOneFrame(IDirect3DDevice8* device, D3DFORMAT format, IDirect3DSurface8* first,
                     IDirect3DSurface8* second, uint32_t seed, ThreadFrames* t) {
  SurfaceImage firstBefore;
  SurfaceImage secondBefore;
  SurfaceImage after;
  if (!PutPixels(device, first, PatternPixels(format, kWidth, t->height, seed), &t->failure) ||
      !PutPixels(device, second, PatternPixels(format, kWidth, t->height, seed + 1), &t->failure) ||
      !GetPixels(device, first, &firstBefore, &t->failure) ||
      !GetPixels(device, second, &secondBefore, &t->failure)) {
    return false;
  }
  if (LoadPlugin().preDisplay(0, t->slot, AsDevice(device), AsSurface(first), AsSurface(second)) !=
      RESULT_OK) {
    ++t->notAnswered0;
  }
  if (!GetPixels(device, first, &after, &t->failure)) return false;
  const Rect frame{0, 0, int32_t(kWidth), int32_t(t->height)};
  const SurfaceImage expected =
      ReferenceOverUnder(firstBefore, frame, secondBefore, frame, t->settings, true);
  if (FirstDifferentPixelRow(after, expected, kWidth, t->height, FormatColourBits(format)) != -1) {
    ++t->wrong;
  }
  ++t->composed;
  return true;
}

// Runs on its own thread: a device on a hidden window of its own, two
// surfaces of the thread's kind, and its frames one after another.
DWORD WINAPI ComposeFramesOnThisThread(void* parameter) {
  ThreadFrames& t = *static_cast<ThreadFrames*>(parameter);
  D3DPRESENT_PARAMETERS parameters{};
  IDirect3DDevice8* device = CreateHiddenWindowDevice(64, 48, 0, &parameters);
  if (device == nullptr) {
    t.failure = "no device";
    return 0;
  }
  const D3DFORMAT format = parameters.BackBufferFormat;
  {
    OwnedSurface first;
    OwnedSurface second;
    if (FAILED(CreateSurface(device, t.kind, format, kWidth, t.height, &first)) ||
        FAILED(CreateSurface(device, t.kind, format, kWidth, t.height, &second))) {
      t.failure = "no surfaces";
    }
    for (uint32_t i = 0; i < t.frames && t.failure.empty(); ++i) {
      if (!ComposeOneFrame(device, format, first.surface, second.surface, 2 * i + 10 * t.slot,
                           &t)) {
        break;
      }
    }
  }
  device->Release();
  return 0;
}

TEST(Threads, TwoDevicesOnTwoThreadsComposeTheirOwnSlots) {
  constexpr uint32_t kFrames = 40;
  const FrameSettings slot0{1, 10, 20, 10};
  const FrameSettings slot1{0, 0, 45, 0};
  ConfigureSlot(0, slot0);
  ConfigureSlot(1, slot1);
  for (SurfaceKind kind : {SurfaceKind::kImage, SurfaceKind::kRenderTarget}) {
    ThreadFrames threads[2];
    threads[0] = ThreadFrames{0, slot0, 200, kind, kFrames, 0, 0, 0, ""};
    threads[1] = ThreadFrames{1, slot1, 240, kind, kFrames, 0, 0, 0, ""};
    HANDLE handles[2];
    for (int i = 0; i < 2; ++i) {
      handles[i] = CreateThread(nullptr, 0, ComposeFramesOnThisThread, &threads[i], 0, nullptr);
      ASSERT_NE(handles[i], nullptr);
    }
    WaitForMultipleObjects(2, handles, TRUE, INFINITE);
    for (HANDLE handle : handles) CloseHandle(handle);
    for (const ThreadFrames& t : threads) {
      const std::string label = std::string(SurfaceKindName(kind)) + ", slot " +
                                std::to_string(t.slot) + ", " + std::to_string(t.height) + " rows";
      EXPECT_EQ(t.failure, "") << label;
      EXPECT_EQ(t.composed, kFrames) << label;
      EXPECT_EQ(t.wrong, 0u) << label << ", of " << t.composed << " frames";
      EXPECT_EQ(t.notAnswered0, 0u) << label;
    }
  }
}

}  // namespace
