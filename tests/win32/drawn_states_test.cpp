// DeviceDrawRowRuns on a device a host has set up: the same frame under the
// host's states, every state read back as it was, a scene left as found and
// references unchanged, for each kind of vertex processing; a pure device
// refused with nothing written; a Reset after many calls.
#include <gtest/gtest.h>

#include <string>

#include "tests/win32/drawn_host_states.h"
#include "tests/win32/drawn_support.h"
#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"
#include "tools/selftest/pixel_rows.h"

namespace {

// At this size MakeDrawnFrame gives a band of 48 / 8 = 6 rows, an upper image of (48 - 6) / 2 = 21
// rows and a lower image of 21 rows starting at row 27, so both images and the band are covered in
// each test here.
constexpr UINT kWidth = 64;
constexpr UINT kHeight = 48;

struct Behavior {
  const char* name;
  DWORD flags;
  bool softwareMode;  // a mixed device switched to software vertex processing
};

class DrawnUnderHostStates : public testing::TestWithParam<Behavior> {};

TEST_P(DrawnUnderHostStates, FrameIsRightAndEveryStateIsSetBack) {
  const Behavior behavior = GetParam();
  OwnDevice own(kWidth, kHeight, behavior.flags);
  if (own.device == nullptr) GTEST_SKIP() << "the runtime makes no such device";
  IDirect3DDevice8* device = own.device;
  const D3DFORMAT format = own.parameters.BackBufferFormat;
  EXPECT_TRUE(DeviceReportsStates(AsDevice(device)));
  Eyes eyes;
  ASSERT_NO_FATAL_FAILURE(MakeEyes(device, format, kWidth, kHeight, &eyes));
  HostStates host;
  ASSERT_NO_FATAL_FAILURE(SetHostStates(device, kWidth, kHeight, format, &host));
  // The switch comes after SetHostStates has filled `host`, so this one state is read back by hand
  // after the draw as well.
  if (behavior.softwareMode) {
    ASSERT_EQ(device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE), D3D_OK);
  }
  // One frame serves all four cases. It points at the levels in `eyes` and at its own row maps, so
  // both must outlive the loop. With the uneven map, frame rows 1 to 4 take source rows 2, 4, 6
  // and 9 (i * 48 / 21, rounded down).
  DrawnFrame frame;
  MakeDrawnFrame(RowMap::kUneven, kWidth, kHeight, eyes.upper.level, eyes.lower.level, &frame);
  struct Case {
    const char* name;
    bool intoHostTarget;
    bool inHostScene;
  };
  for (const Case& drawn : {Case{"into another target", false, false},
                            Case{"into another target in the host's scene", false, true},
                            Case{"into the host's render target", true, false},
                            Case{"into the host's render target in its scene", true, true}}) {
    SCOPED_TRACE(drawn.name);
    // Declared inside the loop so that a target made for one case is released before the next case
    // begins. It stays null when the host's own target is used.
    TextureLevel other;
    IDirect3DSurface8* target = host.target;
    if (!drawn.intoHostTarget) {
      ASSERT_EQ(DeviceCreateTemporaryRenderTargetTexture(AsDevice(device), format, kWidth, kHeight,
                                                         &other.level),
                PLATFORM_D3D_OK);
      target = other.surface();
    }
    // Seed 3 differs from the seeds 1 and 2 of the two eyes, so a row the draw leaves untouched
    // shows up as wrong.
    std::string why;
    ASSERT_TRUE(PutThroughSystemMemory(
        device, target, HashedImage(kWidth, kHeight, StorageBytesPerPixel(format), 3), &why))
        << why;
    // Counted once the target exists and before any scene opens. The second count follows
    // EndScene, so a difference between the two comes from the draw.
    const std::string counts = HostReferenceCounts(device, host);
    if (drawn.inHostScene) {
      ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    bool written = false;
    EXPECT_EQ(DrawFrame(device, target, frame, &written), PLATFORM_D3D_OK);
    EXPECT_TRUE(written);
    // EndScene succeeds only while a scene is open, and BeginScene fails if one already is. Each
    // branch thus proves that the draw left the scene as it found it, and closes the scene before
    // the next case.
    if (drawn.inHostScene) {
      EXPECT_EQ(device->EndScene(), D3D_OK) << "the host's scene is no longer open";
    } else {
      EXPECT_EQ(device->BeginScene(), D3D_OK) << "the draw left a scene open";
      EXPECT_EQ(device->EndScene(), D3D_OK);
    }
    ExpectHostStates(device, host);
    if (behavior.softwareMode) {
      // Starts as FALSE so that a failed read cannot pass for the expected TRUE.
      DWORD software = FALSE;
      EXPECT_EQ(device->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &software), D3D_OK);
      EXPECT_EQ(software, DWORD{TRUE});
    }
    EXPECT_EQ(HostReferenceCounts(device, host), counts)
        << "device, target, depth, texture, stream";
    // The readback copies through the device, so it comes after the states and reference counts
    // have been compared.
    ExpectFrameRight(device, target, eyes, frame, format);
  }
  ReleaseHostStates(device, &host);
}

// The mixed device appears twice because it starts in hardware vertex processing and takes the
// software path only once the render state is switched. The suite prefix is empty, so the
// behaviour's name alone is added to the test name.
INSTANTIATE_TEST_SUITE_P(
    , DrawnUnderHostStates,
    testing::Values(Behavior{"Software", D3DCREATE_SOFTWARE_VERTEXPROCESSING, false},
                    Behavior{"Hardware", D3DCREATE_HARDWARE_VERTEXPROCESSING, false},
                    Behavior{"Mixed", D3DCREATE_MIXED_VERTEXPROCESSING, false},
                    Behavior{"MixedInSoftwareMode", D3DCREATE_MIXED_VERTEXPROCESSING, true}),
    [](const testing::TestParamInfo<Behavior>& info) { return std::string(info.param.name); });

TEST(DrawnOnPureDevice, RefusedWithNothingWritten) {
  // A pure device exists only with hardware vertex processing, and it does not answer queries for
  // most of its states. A draw that has to put states back therefore cannot work on it.
  OwnDevice own(kWidth, kHeight, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
  if (own.device == nullptr) GTEST_SKIP() << "the runtime makes no pure device here";
  IDirect3DDevice8* device = own.device;
  const D3DFORMAT format = own.parameters.BackBufferFormat;
  EXPECT_FALSE(DeviceReportsStates(AsDevice(device)));
  Eyes eyes;
  ASSERT_NO_FATAL_FAILURE(MakeEyes(device, format, kWidth, kHeight, &eyes));
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  const SurfaceImage before = HashedImage(kWidth, kHeight, StorageBytesPerPixel(format), 3);
  std::string why;
  ASSERT_TRUE(PutThroughSystemMemory(device, backBuffer, before, &why)) << why;
  DrawnFrame frame;
  MakeDrawnFrame(RowMap::kEveryOtherRow, kWidth, kHeight, eyes.upper.level, eyes.lower.level,
                 &frame);
  // Starts as true, so the refused call has to clear it for the check below to pass.
  bool written = true;
  EXPECT_NE(DrawFrame(device, backBuffer, frame, &written), PLATFORM_D3D_OK);
  EXPECT_FALSE(written);
  SurfaceImage after;
  ASSERT_TRUE(GetThroughSystemMemory(device, backBuffer, &after, &why)) << why;
  // The result -1 means that no row differs. The comparison is masked with PictureBits because the
  // unused bits of an X format need not survive the copies.
  EXPECT_EQ(FirstDifferentPixelRow(after, before, kWidth, kHeight, PictureBits(format)), -1)
      << "the back buffer was written";
  backBuffer->Release();
}

// Every vertex buffer and texture a call makes is gone when it returns:
// Reset refuses while any default-pool resource lives.
TEST(DrawnAndReset, DeviceResetsAfterManyCalls) {
  OwnDevice own(kWidth, kHeight, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  ASSERT_NE(own.device, nullptr);
  IDirect3DDevice8* device = own.device;
  const D3DFORMAT format = own.parameters.BackBufferFormat;
  // Taken before anything is made on the device and compared after the inner block, when every
  // object made there should have let go of it.
  const ULONG deviceReferences = ReferenceCount(device);
  {
    // `eyes` lives in the inner block so that its destructors release both source levels before
    // the count is compared and Reset is called.
    Eyes eyes;
    ASSERT_NO_FATAL_FAILURE(MakeEyes(device, format, kWidth, kHeight, &eyes));
    HostStates host;
    ASSERT_NO_FATAL_FAILURE(SetHostStates(device, kWidth, kHeight, format, &host));
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    DrawnFrame frame;
    MakeDrawnFrame(RowMap::kBandStyle, kWidth, kHeight, eyes.upper.level, eyes.lower.level, &frame);
    for (int call = 0; call < 50; ++call) {
      // Every format, those refused included.
      for (D3DFORMAT levelFormat : kDrawnFormats) {
        TextureLevel level;
        const int32_t made = DeviceCreateTemporaryRenderTargetTexture(
            AsDevice(device), levelFormat, kWidth, kHeight, &level.level);
        // A level in another format than the sources is still made and released by its destructor,
        // which is part of the load. Only the one matching the sources is drawn into, so a pass
        // makes at most three draws and the whole loop at most 150.
        if (made != PLATFORM_D3D_OK || levelFormat != format) continue;
        bool written = false;
        ASSERT_EQ(DrawFrame(device, level.surface(), frame, &written), PLATFORM_D3D_OK);
      }
      bool written = false;
      ASSERT_EQ(DrawFrame(device, backBuffer, frame, &written), PLATFORM_D3D_OK);
      ASSERT_EQ(DrawFrame(device, host.target, frame, &written), PLATFORM_D3D_OK);
    }
    // A back buffer reference still held would make Reset fail too.
    backBuffer->Release();
    ReleaseHostStates(device, &host);
  }
  EXPECT_EQ(ReferenceCount(device), deviceReferences);
  // Reset takes a pointer it may write through, so it is given a copy.
  D3DPRESENT_PARAMETERS parameters = own.parameters;
  EXPECT_EQ(device->Reset(&parameters), D3D_OK);
}

}  // namespace
