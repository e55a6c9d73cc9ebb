// The plug-in on multisampled surfaces, as an anti-aliased game and a host
// drawing the second eye with its depth buffer hand them over: every
// multisampled kind as the first eye, with a multisampled or a plain other
// eye or as both eyes, each layout, with and without bands, through both
// display hooks; then each device still resets.
#include <gtest/gtest.h>

#include <string>

#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"
#include "tools/selftest/pixel_rows.h"

namespace {

constexpr D3DMULTISAMPLE_TYPE kSamples = D3DMULTISAMPLE_4_SAMPLES;
constexpr UINT kWidth = 48;
constexpr UINT kHeight = 37;
constexpr uint32_t kSlot = 3;

// A device on its own hidden window whose back buffer is kWidth x kHeight
// with kSamples samples, lockable or not; null when Direct3D refuses.
struct MultisampledDevice {
  IDirect3DDevice8* device;
  D3DPRESENT_PARAMETERS parameters;
};

MultisampledDevice CreateMultisampledDevice(bool lockableBackBuffer) {
  MultisampledDevice made{nullptr, {}};
  made.device = CreateHiddenWindowDevice(
      kWidth, kHeight, lockableBackBuffer ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0,
      &made.parameters, kSamples);
  return made;
}

// True when the adapter offers kSamples for windowed surfaces of `format`.
bool OffersSamples(D3DFORMAT format) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (d3d == nullptr) return false;
  const bool offered = SUCCEEDED(
      d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, TRUE, kSamples));
  d3d->Release();
  return offered;
}

enum class Kind {
  kMultisampledRenderTarget,
  kLockableMultisampledRenderTarget,
  kMultisampledBackBuffer,  // the back buffer of the device without the lockable flag
  kLockableMultisampledBackBuffer,
  kRenderTarget,
  kImage,
};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kMultisampledRenderTarget:
      return "multisampled render target";
    case Kind::kLockableMultisampledRenderTarget:
      return "lockable multisampled render target";
    case Kind::kMultisampledBackBuffer:
      return "multisampled back buffer";
    case Kind::kLockableMultisampledBackBuffer:
      return "lockable multisampled back buffer";
    case Kind::kRenderTarget:
      return "render target";
    case Kind::kImage:
      return "image surface";
  }
  return "?";
}

bool IsMultisampled(Kind kind) { return kind != Kind::kRenderTarget && kind != Kind::kImage; }

// A surface of `kind` on `device`; the back buffer is the device's own.
HRESULT Create(IDirect3DDevice8* device, Kind kind, D3DFORMAT format, IDirect3DSurface8** out) {
  *out = nullptr;
  switch (kind) {
    case Kind::kMultisampledRenderTarget:
    case Kind::kLockableMultisampledRenderTarget:
      return device->CreateRenderTarget(kWidth, kHeight, format, kSamples,
                                        kind == Kind::kLockableMultisampledRenderTarget, out);
    case Kind::kMultisampledBackBuffer:
    case Kind::kLockableMultisampledBackBuffer:
      return device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, out);
    case Kind::kRenderTarget:
      return device->CreateRenderTarget(kWidth, kHeight, format, D3DMULTISAMPLE_NONE, FALSE, out);
    case Kind::kImage:
      return device->CreateImageSurface(kWidth, kHeight, format, out);
  }
  return D3DERR_INVALIDCALL;
}

// Pixels into a multisampled surface the one way that reaches every kind:
// into a plain render target, from there into a lockable multisampled
// target, and from that into the surface.
void PutMultisampled(IDirect3DDevice8* device, IDirect3DSurface8* surface,
                     const SurfaceImage& pixels, D3DFORMAT format) {
  OwnedSurface plain;
  OwnedSurface lockable;
  ASSERT_EQ(Create(device, Kind::kRenderTarget, format, &plain.surface), D3D_OK);
  ASSERT_EQ(Create(device, Kind::kLockableMultisampledRenderTarget, format, &lockable.surface),
            D3D_OK);
  WritePixels(device, plain.surface, pixels);
  ASSERT_EQ(device->CopyRects(plain.surface, nullptr, 0, lockable.surface, nullptr), D3D_OK);
  ASSERT_EQ(device->CopyRects(lockable.surface, nullptr, 0, surface, nullptr), D3D_OK);
}

// A multisampled surface read back by resolving it into a plain render target.
SurfaceImage GetMultisampled(IDirect3DDevice8* device, IDirect3DSurface8* surface,
                             D3DFORMAT format) {
  OwnedSurface plain;
  EXPECT_EQ(Create(device, Kind::kRenderTarget, format, &plain.surface), D3D_OK);
  if (plain.surface == nullptr) return SurfaceImage{};
  EXPECT_EQ(device->CopyRects(surface, nullptr, 0, plain.surface, nullptr), D3D_OK);
  return ReadPixels(device, plain.surface);
}

void Put(IDirect3DDevice8* device, Kind kind, IDirect3DSurface8* surface,
         const SurfaceImage& pixels, D3DFORMAT format) {
  if (IsMultisampled(kind)) {
    PutMultisampled(device, surface, pixels, format);
  } else {
    WritePixels(device, surface, pixels);
  }
}

SurfaceImage Get(IDirect3DDevice8* device, Kind kind, IDirect3DSurface8* surface,
                 D3DFORMAT format) {
  return IsMultisampled(kind) ? GetMultisampled(device, surface, format)
                              : ReadPixels(device, surface);
}

enum class Layout { kTwoSurfaces, kTwoSurfacesByRect, kSideBySide, kSamePointer };

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::kTwoSurfaces:
      return "two surfaces through PreDisplay";
    case Layout::kTwoSurfacesByRect:
      return "two surfaces through PreDisplayRect";
    case Layout::kSideBySide:
      return "one surface side by side through PreDisplayRect";
    case Layout::kSamePointer:
      return "one surface twice through PreDisplay";
  }
  return "?";
}

bool OnOneSurface(Layout layout) {
  return layout == Layout::kSideBySide || layout == Layout::kSamePointer;
}

const FrameSettings kSettings[] = {{1, 3, 2, 3}, {0, 2, 1, 0}, {0, 0, 0, 0}};

// Stages one frame, composes it through the hook and checks it against the
// out-of-place model; the second surface must be unchanged and nothing made
// during the call may outlive it.
void ComposeAndCheck(IDirect3DDevice8* device, Kind kind, Kind otherKind, D3DFORMAT format,
                     Layout layout, const FrameSettings& settings, const std::string& label) {
  OwnedSurface first;
  OwnedSurface second;
  ASSERT_EQ(Create(device, kind, format, &first.surface), D3D_OK) << label;
  const bool oneSurface = OnOneSurface(layout);
  if (!oneSurface) {
    ASSERT_EQ(Create(device, otherKind, format, &second.surface), D3D_OK) << label;
  }
  IDirect3DSurface8* other = oneSurface ? first.surface : second.surface;
  const Kind otherEye = oneSurface ? kind : otherKind;
  Put(device, kind, first.surface, PatternPixels(format, kWidth, kHeight, 17), format);
  if (!oneSurface) Put(device, otherEye, other, PatternPixels(format, kWidth, kHeight, 18), format);
  const SurfaceImage firstBefore = Get(device, kind, first.surface, format);
  const SurfaceImage otherBefore = Get(device, otherEye, other, format);

  const int32_t w = int32_t(kWidth);
  const int32_t h = int32_t(kHeight);
  const bool sideBySide = layout == Layout::kSideBySide;
  const Rect firstRect = sideBySide ? Rect{0, 0, w / 2, h} : Rect{0, 0, w, h};
  const Rect secondRect = sideBySide ? Rect{w / 2, 0, w, h} : firstRect;
  const ULONG references = ReferenceCount(device);
  const Plugin& plugin = LoadPlugin();
  const bool byRect = layout == Layout::kTwoSurfacesByRect || sideBySide;
  const int32_t result =
      byRect ? plugin.preDisplayRect(0, kSlot, AsDevice(device), AsSurface(first.surface),
                                     &firstRect, AsSurface(other), &secondRect)
             : plugin.preDisplay(0, kSlot, AsDevice(device), AsSurface(first.surface),
                                 AsSurface(other));
  EXPECT_EQ(result, RESULT_OK) << label;
  const SurfaceImage expected =
      ReferenceOverUnder(firstBefore, firstRect, otherBefore, secondRect, settings, true);
  const uint32_t colourBits = FormatColourBits(format);
  EXPECT_EQ(FirstDifferentPixelRow(Get(device, kind, first.surface, format), expected, kWidth,
                                   kHeight, colourBits),
            -1)
      << label;
  if (!oneSurface) {
    EXPECT_EQ(FirstDifferentPixelRow(Get(device, otherEye, other, format), otherBefore, kWidth,
                                     kHeight, colourBits),
              -1)
        << label << ": the second surface changed";
  }
  EXPECT_EQ(ReferenceCount(device), references) << label << ": a surface outlives the call";
}

TEST(Multisampled, FramesMatchTheReferenceOnEveryMultisampledKindThenTheDevicesReset) {
  MultisampledDevice plainBackBuffer = CreateMultisampledDevice(false);
  MultisampledDevice lockableBackBuffer = CreateMultisampledDevice(true);
  if (plainBackBuffer.device == nullptr ||
      !OffersSamples(plainBackBuffer.parameters.BackBufferFormat)) {
    GTEST_SKIP() << "the runtime offers no 4-sample surfaces here";
  }
  const D3DFORMAT format = plainBackBuffer.parameters.BackBufferFormat;
  const Kind firstKinds[] = {Kind::kMultisampledRenderTarget,
                             Kind::kLockableMultisampledRenderTarget, Kind::kMultisampledBackBuffer,
                             Kind::kLockableMultisampledBackBuffer};
  const Layout layouts[] = {Layout::kTwoSurfaces, Layout::kTwoSurfacesByRect, Layout::kSideBySide,
                            Layout::kSamePointer};
  for (const FrameSettings& settings : kSettings) {
    ConfigureSlot(kSlot, settings);
    for (Kind kind : firstKinds) {
      IDirect3DDevice8* device = kind == Kind::kLockableMultisampledBackBuffer
                                     ? lockableBackBuffer.device
                                     : plainBackBuffer.device;
      if (device == nullptr) {
        ADD_FAILURE() << "no device with a lockable multisampled back buffer";
        continue;
      }
      for (Layout layout : layouts) {
        const std::string label =
            std::string(KindName(kind)) + ", " + LayoutName(layout) + ", LeftOnTop " +
            std::to_string(settings.leftOnTop) + ", bands " + std::to_string(settings.top) + "/" +
            std::to_string(settings.middle) + "/" + std::to_string(settings.bottom);
        ComposeAndCheck(device, kind, Kind::kMultisampledRenderTarget, format, layout, settings,
                        label);
      }
    }
    // A multisampled eye with a plain one, either way round.
    const std::pair<Kind, Kind> mixed[] = {
        {Kind::kMultisampledRenderTarget, Kind::kRenderTarget},
        {Kind::kMultisampledBackBuffer, Kind::kImage},
        {Kind::kRenderTarget, Kind::kMultisampledRenderTarget},
        {Kind::kImage, Kind::kMultisampledBackBuffer},
    };
    for (const auto& [kind, otherKind] : mixed) {
      for (Layout layout : {Layout::kTwoSurfaces, Layout::kTwoSurfacesByRect}) {
        const std::string label = std::string(KindName(kind)) + " with the other eye in a " +
                                  KindName(otherKind) + ", " + LayoutName(layout) + ", LeftOnTop " +
                                  std::to_string(settings.leftOnTop) + ", bands " +
                                  std::to_string(settings.top);
        ComposeAndCheck(plainBackBuffer.device, kind, otherKind, format, layout, settings, label);
      }
    }
  }
  // Reset fails while a default-pool surface made on the device is alive.
  for (MultisampledDevice* made : {&plainBackBuffer, &lockableBackBuffer}) {
    if (made->device == nullptr) continue;
    D3DPRESENT_PARAMETERS parameters = made->parameters;
    EXPECT_EQ(made->device->Reset(&parameters), D3D_OK);
    made->device->Release();
  }
}

}  // namespace
