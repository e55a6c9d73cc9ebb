// The plug-in on every kind of surface a host may hand it, with the runtime's own
// device and with the same device made to refuse copies within one surface,
// as the reference runtime does: two surfaces, and one surface as both eyes;
// and on the kinds in the device's memory, that no frame locks one there.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "tests/win32/default_pool_locks.h"
#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/refusing_device.h"

namespace {

enum class Layout { kTwoSurfaces, kSideBySide, kSameRectangle, kSamePointer };

struct LayoutCase {
  Layout layout;
  const char* name;
  // Copies within one surface the refusing device turns down per frame: the
  // first in-place copy, after which the plug-in composes another way. With
  // overlapping rectangles it never tries one.
  uint32_t refusedCopies;
};

const LayoutCase kLayouts[] = {
    {Layout::kTwoSurfaces, "two surfaces through PreDisplay", 1},
    {Layout::kSideBySide, "one surface side by side through PreDisplayRect", 1},
    {Layout::kSameRectangle, "one surface, the same rectangle twice, through PreDisplayRect", 0},
    {Layout::kSamePointer, "one surface twice through PreDisplay", 0},
};

const D3DFORMAT kFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};

// With a bottom band, whose fill decides the result, and without one.
const FrameSettings kSettings[] = {{1, 3, 2, 3}, {0, 2, 1, 0}};

constexpr uint32_t kSlot = 1;

struct HostDevice {
  IDirect3DDevice8* device;
  bool refusing;
  const char* name;
};

int32_t Display(const LayoutCase& layout, IDirect3DDevice8* device, IDirect3DSurface8* first,
                const Rect& firstRect, IDirect3DSurface8* second, const Rect& secondRect) {
  const Plugin& plugin = LoadPlugin();
  switch (layout.layout) {
    case Layout::kTwoSurfaces:
    case Layout::kSamePointer:
      return plugin.preDisplay(0, kSlot, AsDevice(device), AsSurface(first), AsSurface(second));
    case Layout::kSideBySide:
    case Layout::kSameRectangle:
      return plugin.preDisplayRect(0, kSlot, AsDevice(device), AsSurface(first), &firstRect,
                                   AsSurface(second), &secondRect);
  }
  return -1;
}

// What the device draws into: the plug-in may set a render target of its
// own to clear bands, and must leave these as the host set them.
struct DrawingState {
  IDirect3DSurface8* renderTarget;
  IDirect3DSurface8* depthStencil;  // null when the device has none
  D3DVIEWPORT8 viewport;
};

DrawingState ReadDrawingState(IDirect3DDevice8* device) {
  DrawingState state{};
  EXPECT_EQ(device->GetRenderTarget(&state.renderTarget), D3D_OK);
  if (FAILED(device->GetDepthStencilSurface(&state.depthStencil))) state.depthStencil = nullptr;
  EXPECT_EQ(device->GetViewport(&state.viewport), D3D_OK);
  // Only the pointers are compared: the references go back at once.
  if (state.renderTarget != nullptr) state.renderTarget->Release();
  if (state.depthStencil != nullptr) state.depthStencil->Release();
  return state;
}

void ExpectSameDrawingState(const DrawingState& before, const DrawingState& after,
                            const std::string& label) {
  EXPECT_EQ(after.renderTarget, before.renderTarget) << label << ": render target";
  EXPECT_EQ(after.depthStencil, before.depthStencil) << label << ": depth-stencil surface";
  EXPECT_EQ(std::memcmp(&after.viewport, &before.viewport, sizeof before.viewport), 0)
      << label << ": viewport";
}

// Stages one frame on `real`'s surfaces, composes it through `host` and
// checks it against the out-of-place model of what both surfaces read back
// before the call. `locks`, when given, receives the hook call's locks of
// surfaces in the device's memory.
void ComposeAndCheck(IDirect3DDevice8* real, const HostDevice& host, SurfaceKind kind,
                     SurfaceKind otherKind, D3DFORMAT format, const LayoutCase& layout,
                     const FrameSettings& settings, const std::string& label,
                     DefaultPoolLocks* locks = nullptr) {
  OwnedSurface first;
  OwnedSurface second;
  ASSERT_EQ(CreateSurface(real, kind, format, kFrameWidth, kFrameHeight, &first), D3D_OK) << label;
  const bool oneSurface = layout.layout != Layout::kTwoSurfaces;
  if (!oneSurface) {
    ASSERT_EQ(CreateSurface(real, otherKind, format, kFrameWidth, kFrameHeight, &second), D3D_OK)
        << label;
  }
  IDirect3DSurface8* other = oneSurface ? first.surface : second.surface;
  WritePixels(real, first.surface, PatternPixels(format, kFrameWidth, kFrameHeight, 7));
  if (!oneSurface) WritePixels(real, other, PatternPixels(format, kFrameWidth, kFrameHeight, 8));
  const SurfaceImage firstBefore = ReadPixels(real, first.surface);
  const SurfaceImage otherBefore = ReadPixels(real, other);

  const int32_t width = int32_t(kFrameWidth);
  const int32_t height = int32_t(kFrameHeight);
  const bool sideBySide = layout.layout == Layout::kSideBySide;
  const Rect firstRect = sideBySide ? Rect{0, 0, width / 2, height} : Rect{0, 0, width, height};
  const Rect secondRect = sideBySide ? Rect{width / 2, 0, width, height} : firstRect;

  const ULONG references = ReferenceCount(real);
  const uint32_t refusedBefore = host.refusing ? RefusedSameSurfaceCopies(host.device) : 0;
  const DrawingState drawing = ReadDrawingState(real);
  if (locks != nullptr) {
    EXPECT_TRUE(BeginDefaultPoolLockWatch({first.surface, other})) << label;
  }
  const int32_t result = Display(layout, host.device, first.surface, firstRect, other, secondRect);
  if (locks != nullptr) *locks = EndDefaultPoolLockWatch();
  ExpectSameDrawingState(drawing, ReadDrawingState(real), label);
  const uint32_t refused =
      host.refusing ? RefusedSameSurfaceCopies(host.device) - refusedBefore : 0;

  // Bands are painted whether the first surface locks or not.
  EXPECT_EQ(result, RESULT_OK) << label;
  const SurfaceImage expected =
      ReferenceOverUnder(firstBefore, firstRect, otherBefore, secondRect, settings, true);
  const uint32_t colourBits = FormatColourBits(format);
  EXPECT_EQ(FirstDifferentPixelRow(ReadPixels(real, first.surface), expected, kFrameWidth,
                                   kFrameHeight, colourBits),
            -1)
      << label;
  if (!oneSurface) {
    EXPECT_EQ(FirstDifferentPixelRow(ReadPixels(real, other), otherBefore, kFrameWidth,
                                     kFrameHeight, colourBits),
              -1)
        << label << ": the second surface changed";
  }
  // Every surface holds a reference to its device: one made during the call
  // and left alive shows here whatever its pool.
  EXPECT_EQ(ReferenceCount(real), references) << label << ": a surface outlives the call";
  EXPECT_EQ(refused, host.refusing ? layout.refusedCopies : 0) << label;
}

// The same kind for the other eye; there is one back buffer, so its other
// eye is an image surface.
SurfaceKind OtherEyeKind(SurfaceKind kind) {
  return kind == SurfaceKind::kBackBuffer ? SurfaceKind::kImage : kind;
}

TEST(SurfaceKinds, FramesMatchTheReferenceOnEveryKindWithBothDevices) {
  IDirect3DDevice8* real = LockableBackBufferDevice();
  ASSERT_NE(real, nullptr);
  const D3DFORMAT screenFormat = LockableBackBufferParameters().BackBufferFormat;
  IDirect3DDevice8* refusing = CreateSameSurfaceRefusingDevice(real);
  ASSERT_NE(refusing, nullptr);
  // A depth-stencil surface and a viewport of the host's own, unlike what
  // setting another render target gives.
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(real->GetRenderTarget(&backBuffer), D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  if (SUCCEEDED(real->CreateDepthStencilSurface(kFrameWidth, kFrameHeight, D3DFMT_D16,
                                                D3DMULTISAMPLE_NONE, &depth))) {
    EXPECT_EQ(real->SetRenderTarget(backBuffer, depth), D3D_OK);
  }
  const D3DVIEWPORT8 hostViewport{3, 2, kFrameWidth - 9, kFrameHeight - 5, 0.25f, 0.75f};
  EXPECT_EQ(real->SetViewport(&hostViewport), D3D_OK);
  const HostDevice hosts[] = {{real, false, "the runtime's device"},
                              {refusing, true, "device refusing copies within one surface"}};
  for (const FrameSettings& settings : kSettings) {
    ConfigureSlot(kSlot, settings);
    for (const HostDevice& host : hosts) {
      for (SurfaceKind kind : kSurfaceKinds) {
        for (D3DFORMAT format : kFormats) {
          // The back buffer comes only in the screen's format.
          if (kind == SurfaceKind::kBackBuffer && format != screenFormat) continue;
          for (const LayoutCase& layout : kLayouts) {
            const std::string label = std::string(host.name) + ", " + SurfaceKindName(kind) +
                                      ", format " + std::to_string(format) + ", " + layout.name +
                                      ", LeftOnTop " + std::to_string(settings.leftOnTop);
            ComposeAndCheck(real, host, kind, OtherEyeKind(kind), format, layout, settings, label);
          }
        }
      }
    }
  }
  // The eyes in surfaces of different kinds: every pair, two surfaces.
  const LayoutCase& twoSurfaces = kLayouts[0];
  ConfigureSlot(kSlot, kSettings[0]);
  for (const HostDevice& host : hosts) {
    for (SurfaceKind kind : kSurfaceKinds) {
      for (SurfaceKind otherKind : kSurfaceKinds) {
        if (otherKind == kind || otherKind == SurfaceKind::kBackBuffer) continue;
        const std::string label = std::string(host.name) + ", " + SurfaceKindName(kind) +
                                  " with the other eye in a " + SurfaceKindName(otherKind);
        ComposeAndCheck(real, host, kind, otherKind, screenFormat, twoSurfaces, kSettings[0],
                        label);
      }
    }
  }
  refusing->Release();
  EXPECT_EQ(real->SetRenderTarget(backBuffer, nullptr), D3D_OK);
  backBuffer->Release();
  if (depth != nullptr) depth->Release();

  // Reset fails while a default-pool surface is alive; the test's own are
  // gone, so the device must still reset after all those frames. (Image
  // surfaces do not stop it; the reference counts above catch those.)
  D3DPRESENT_PARAMETERS parameters = LockableBackBufferParameters();
  EXPECT_EQ(real->Reset(&parameters), D3D_OK);
}

// A device whose back buffer was made without the lockable flag, made once
// per process; null when Direct3D refuses.
IDirect3DDevice8* PlainBackBufferDevice() {
  static IDirect3DDevice8* device = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    D3DPRESENT_PARAMETERS parameters{};
    device = CreateHiddenWindowDevice(kFrameWidth, kFrameHeight, 0, &parameters);
  }
  return device;
}

struct DeviceMemoryCase {
  const char* name;
  bool lockableBackBuffer;  // on LockableBackBufferDevice, else on PlainBackBufferDevice
  SurfaceKind first;
  SurfaceKind second;
};

const DeviceMemoryCase kDeviceMemoryCases[] = {
    {"LockableBackBuffer", true, SurfaceKind::kBackBuffer, SurfaceKind::kRenderTarget},
    {"PlainBackBuffer", false, SurfaceKind::kBackBuffer, SurfaceKind::kRenderTarget},
    {"RenderTarget", true, SurfaceKind::kRenderTarget, SurfaceKind::kRenderTarget},
    {"RenderTargetTexture", true, SurfaceKind::kRenderTargetTexture,
     SurfaceKind::kRenderTargetTexture},
    {"LockableRenderTarget", true, SurfaceKind::kLockableRenderTarget, SurfaceKind::kRenderTarget},
};

// Named in gtest's messages by its name alone.
void PrintTo(const DeviceMemoryCase& c, std::ostream* out) { *out << c.name; }

class FramesInDeviceMemory : public ::testing::TestWithParam<DeviceMemoryCase> {};

// A first surface in the device's memory is composed by copies and clears on
// the device: no hook call takes a lock of a surface there, whether the
// surface locks or not, with bands and without, on the runtime's device and
// on the one refusing copies within one surface, and the frame is right.
// (A lock the runtime refuses waits for nothing; the count of those is told.)
TEST_P(FramesInDeviceMemory, TakeNoLockThereAndMatchTheReference) {
  const DeviceMemoryCase& c = GetParam();
  IDirect3DDevice8* real =
      c.lockableBackBuffer ? LockableBackBufferDevice() : PlainBackBufferDevice();
  ASSERT_NE(real, nullptr);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(real->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  D3DSURFACE_DESC back{};
  backBuffer->GetDesc(&back);
  backBuffer->Release();
  IDirect3DDevice8* refusing = CreateSameSurfaceRefusingDevice(real);
  ASSERT_NE(refusing, nullptr);
  const HostDevice hosts[] = {{real, false, "the runtime's device"},
                              {refusing, true, "device refusing copies within one surface"}};
  const FrameSettings settings[] = {{1, 0, 0, 0}, {0, 2, 3, 2}};
  for (const FrameSettings& s : settings) {
    ConfigureSlot(kSlot, s);
    for (const HostDevice& host : hosts) {
      for (const LayoutCase& layout : {kLayouts[0], kLayouts[1]}) {
        const std::string label = std::string(c.name) + ", " + host.name + ", " + layout.name +
                                  ", bands " + std::to_string(s.top) + "/" +
                                  std::to_string(s.middle) + "/" + std::to_string(s.bottom);
        DefaultPoolLocks locks;
        ComposeAndCheck(real, host, c.first, c.second, back.Format, layout, s, label, &locks);
        EXPECT_EQ(locks.calls, 0u)
            << label << ": " << locks.calls
            << " LockRect calls on surfaces in the device's memory (" << locks.taken << " taken)";
      }
    }
  }
  refusing->Release();
}

INSTANTIATE_TEST_SUITE_P(SurfaceKinds, FramesInDeviceMemory,
                         ::testing::ValuesIn(kDeviceMemoryCases),
                         [](const ::testing::TestParamInfo<DeviceMemoryCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
