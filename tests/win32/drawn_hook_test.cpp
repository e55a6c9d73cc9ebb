// Frames drawn through the hook on a device as a game leaves it: right,
// every state the host set read back as it was, its scene left as found,
// references unchanged; and on a pure device, which cannot report its
// states, the frame taken by the next way, right too.
#include <gtest/gtest.h>

#include <string>

#include "tests/win32/drawn_host_states.h"
#include "tests/win32/drawn_support.h"
#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"
#include "tools/selftest/pixel_rows.h"
#include "tools/selftest/refusing_device.h"

namespace {

constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;
constexpr uint32_t kSlot = 3;
constexpr FrameSettings kSettings{1, 2, 4, 2};

// A render target of the device, filled with hashed pixels.
struct Eye {
  Eye(const Eye&) = delete;
  Eye& operator=(const Eye&) = delete;
  Eye() = default;
  ~Eye() {
    if (surface != nullptr) surface->Release();
  }
  IDirect3DSurface8* surface = nullptr;
  SurfaceImage pixels;
};

void MakeEye(IDirect3DDevice8* device, D3DFORMAT format, uint32_t seed, Eye* eye) {
  ASSERT_EQ(device->CreateRenderTarget(kWidth, kHeight, format, D3DMULTISAMPLE_NONE, FALSE,
                                       &eye->surface),
            D3D_OK);
  eye->pixels = HashedImage(kWidth, kHeight, StorageBytesPerPixel(format), seed);
  std::string why;
  ASSERT_TRUE(PutThroughSystemMemory(device, eye->surface, eye->pixels, &why)) << why;
}

// Composes `first` from itself and `second` through the hook on `wrapper`
// (a device refusing copies within one surface over `device`) and expects
// the frame right; returns what the hook asked of the device.
DeviceCalls ComposeAndExpectRight(IDirect3DDevice8* device, IDirect3DDevice8* wrapper,
                                  IDirect3DSurface8* first, const SurfaceImage& firstPixels,
                                  const Eye& second, D3DFORMAT format) {
  BeginCallWatch(wrapper, first);
  EXPECT_EQ(LoadPlugin().preDisplay(0, kSlot, AsDevice(wrapper), AsSurface(first),
                                    AsSurface(second.surface)),
            RESULT_OK);
  const DeviceCalls calls = EndCallWatch(wrapper);
  SurfaceImage after;
  std::string why;
  EXPECT_TRUE(GetThroughSystemMemory(device, first, &after, &why)) << why;
  const Rect whole{0, 0, int32_t{kWidth}, int32_t{kHeight}};
  const SurfaceImage expected =
      ReferenceOverUnder(firstPixels, whole, second.pixels, whole, kSettings, true);
  EXPECT_EQ(FirstDifferentPixelRow(after, expected, kWidth, kHeight, PictureBits(format)), -1);
  return calls;
}

TEST(DrawnThroughTheHook, TheHostsStatesSceneAndReferencesAreAsItLeftThem) {
  OwnDevice own(kWidth, kHeight, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  ASSERT_NE(own.device, nullptr);
  IDirect3DDevice8* device = own.device;
  const D3DFORMAT format = own.parameters.BackBufferFormat;
  IDirect3DDevice8* wrapper = CreateSameSurfaceRefusingDevice(device);
  ASSERT_NE(wrapper, nullptr);
  ConfigureSlot(kSlot, kSettings);
  {
    Eye other;
    Eye second;
    ASSERT_NO_FATAL_FAILURE(MakeEye(device, format, 1, &other));
    ASSERT_NO_FATAL_FAILURE(MakeEye(device, format, 2, &second));
    HostStates host;
    ASSERT_NO_FATAL_FAILURE(SetHostStates(device, kWidth, kHeight, format, &host));
    struct Case {
      const char* name;
      bool firstIsHostTarget;
      bool inHostScene;
    };
    for (const Case& c : {Case{"another render target", false, false},
                          Case{"another render target, in the host's scene", false, true},
                          Case{"the host's render target", true, false},
                          Case{"the host's render target, in its scene", true, true}}) {
      SCOPED_TRACE(c.name);
      IDirect3DSurface8* first = c.firstIsHostTarget ? host.target : other.surface;
      const SurfaceImage firstPixels =
          HashedImage(kWidth, kHeight, StorageBytesPerPixel(format), 5);
      std::string why;
      ASSERT_TRUE(PutThroughSystemMemory(device, first, firstPixels, &why)) << why;
      const std::string counts = HostReferenceCounts(device, host);
      if (c.inHostScene) {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
      }
      const DeviceCalls calls =
          ComposeAndExpectRight(device, wrapper, first, firstPixels, second, format);
      EXPECT_GT(calls.drawCalls, 0u) << "the frame was not drawn";
      EXPECT_EQ(calls.madeStillHeld, 0u);
      if (c.inHostScene) {
        EXPECT_EQ(device->EndScene(), D3D_OK) << "the host's scene is no longer open";
      } else {
        EXPECT_EQ(device->BeginScene(), D3D_OK) << "the hook left a scene open";
        EXPECT_EQ(device->EndScene(), D3D_OK);
      }
      ExpectHostStates(device, host);
      EXPECT_EQ(HostReferenceCounts(device, host), counts)
          << "device, target, depth, texture, stream";
    }
    ReleaseHostStates(device, &host);
  }
  wrapper->Release();
  // Nothing the frames made outlives them.
  D3DPRESENT_PARAMETERS parameters = own.parameters;
  EXPECT_EQ(device->Reset(&parameters), D3D_OK);
}

TEST(DrawnThroughTheHook, APureDeviceGivesTheFrameToTheNextWay) {
  OwnDevice own(kWidth, kHeight, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
  if (own.device == nullptr) GTEST_SKIP() << "the runtime makes no pure device here";
  IDirect3DDevice8* device = own.device;
  const D3DFORMAT format = own.parameters.BackBufferFormat;
  IDirect3DDevice8* wrapper = CreateSameSurfaceRefusingDevice(device);
  ASSERT_NE(wrapper, nullptr);
  ConfigureSlot(kSlot, kSettings);
  {
    Eye first;
    Eye second;
    ASSERT_NO_FATAL_FAILURE(MakeEye(device, format, 1, &first));
    ASSERT_NO_FATAL_FAILURE(MakeEye(device, format, 2, &second));
    // A device made at the address of the one before may first be taken
    // for it: its refusal to draw shows it, and the next frame asks again.
    ComposeAndExpectRight(device, wrapper, first.surface, first.pixels, second, format);
    std::string why;
    ASSERT_TRUE(PutThroughSystemMemory(device, first.surface, first.pixels, &why)) << why;
    const DeviceCalls calls =
        ComposeAndExpectRight(device, wrapper, first.surface, first.pixels, second, format);
    EXPECT_EQ(calls.drawCalls, 0u) << "a pure device was drawn on";
    EXPECT_EQ(calls.texturesMade, 0u) << "textures made for a draw a pure device refuses";
    EXPECT_GT(calls.renderTargetsMade, 0u) << "not composed on the device";
  }
  wrapper->Release();
}

}  // namespace
