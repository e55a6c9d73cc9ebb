// Drawn frames and 4x multisampled targets. Straight into such a target
// the test shows what the runtime does: DXVK 2.6.2 answers success and
// writes about one sample in four (docs: the runtimes' README), so the
// compose side checks once per device. Drawn into a plain render-target
// texture and copied whole into the target, the frame is right on every
// runtime: that is the way taken where the straight draw is not.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/win32/drawn_support.h"
#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"

namespace {

constexpr D3DMULTISAMPLE_TYPE kSamples = D3DMULTISAMPLE_4_SAMPLES;
constexpr UINT kWidth = 48;
constexpr UINT kHeight = 37;

bool OffersSamples(D3DFORMAT format) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (d3d == nullptr) return false;
  const bool offered = SUCCEEDED(
      d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, TRUE, kSamples));
  d3d->Release();
  return offered;
}

// The runtime ctest chose (cmake/wine-run.sh); Wine's own when unset.
std::string RuntimeName() {
  char name[32] = "";
  const DWORD length = GetEnvironmentVariableA("ZQK_WINE_RUNTIME", name, sizeof name);
  return length > 0 && length < sizeof name ? std::string(name) : std::string("wine");
}

// The multisampled surface resolved into a plain render target and read
// back, then compared with the frame; "" when right.
std::string WhatIsWrong(IDirect3DDevice8* device, IDirect3DSurface8* target, const Eyes& eyes,
                        const DrawnFrame& frame, D3DFORMAT format) {
  OwnedSurface plain;
  if (FAILED(device->CreateRenderTarget(kWidth, kHeight, format, D3DMULTISAMPLE_NONE, FALSE,
                                        &plain.surface)) ||
      FAILED(device->CopyRects(target, nullptr, 0, plain.surface, nullptr))) {
    return "not resolved";
  }
  SurfaceImage actual;
  std::string why;
  if (!GetThroughSystemMemory(device, plain.surface, &actual, &why)) return why;
  std::string wrong;
  FirstWrongFrameRow(actual, eyes.upperPixels, eyes.lowerPixels, frame, format, &wrong);
  return wrong;
}

struct Target {
  const char* name;
  bool backBuffer;
};

class DrawnIntoMultisampled : public testing::TestWithParam<Target> {};

TEST_P(DrawnIntoMultisampled, StraightAsTheRuntimeDoesAndThroughATextureRight) {
  const Target kind = GetParam();
  D3DPRESENT_PARAMETERS parameters{};
  IDirect3DDevice8* device = CreateHiddenWindowDevice(
      kWidth, kHeight, 0, &parameters, kind.backBuffer ? kSamples : D3DMULTISAMPLE_NONE);
  ASSERT_NE(device, nullptr);
  const D3DFORMAT format = parameters.BackBufferFormat;
  if (!OffersSamples(format)) {
    device->Release();
    GTEST_SKIP() << "the runtime offers no 4-sample surfaces here";
  }
  {
    OwnedSurface target;
    ASSERT_EQ(kind.backBuffer ? device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &target.surface)
                              : device->CreateRenderTarget(kWidth, kHeight, format, kSamples, FALSE,
                                                           &target.surface),
              D3D_OK);
    Eyes eyes;
    ASSERT_NO_FATAL_FAILURE(MakeEyes(device, format, kWidth, kHeight, &eyes));
    DrawnFrame frame;
    MakeDrawnFrame(RowMap::kUneven, kWidth, kHeight, eyes.upper.level, eyes.lower.level, &frame);
    const SurfaceImage before = HashedImage(kWidth, kHeight, StorageBytesPerPixel(format), 3);

    WritePixels(device, target.surface, before);
    bool written = false;
    ASSERT_EQ(DrawFrame(device, target.surface, frame, &written), PLATFORM_D3D_OK);
    EXPECT_TRUE(written);
    const std::string straight = WhatIsWrong(device, target.surface, eyes, frame, format);
    std::printf("%s: drawn straight into a 4x multisampled %s: %s\n", RuntimeName().c_str(),
                kind.name, straight.empty() ? "right" : ("wrong, " + straight).c_str());
    if (RuntimeName() != "dxvk") {
      EXPECT_EQ(straight, "");
    }

    WritePixels(device, target.surface, before);
    TextureLevel plain;
    ASSERT_EQ(DeviceCreateTemporaryRenderTargetTexture(AsDevice(device), format, kWidth, kHeight,
                                                       &plain.level),
              PLATFORM_D3D_OK);
    ASSERT_EQ(DrawFrame(device, plain.surface(), frame, &written), PLATFORM_D3D_OK);
    ASSERT_EQ(DeviceCopySurface(AsDevice(device), plain.level, AsSurface(target.surface)),
              PLATFORM_D3D_OK);
    EXPECT_EQ(WhatIsWrong(device, target.surface, eyes, frame, format), "")
        << "drawn into a render-target texture, copied whole";
  }
  EXPECT_EQ(device->Release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(, DrawnIntoMultisampled,
                         testing::Values(Target{"render target", false},
                                         Target{"back buffer", true}),
                         [](const testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.backBuffer ? "BackBuffer"
                                                                    : "RenderTarget");
                         });

}  // namespace
