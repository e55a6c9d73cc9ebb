// The backend's draws on a real device: render-target texture levels made
// and recognised, and frames drawn with DeviceDrawRowRuns exactly as their
// row maps say, in every format a render-target texture takes, into each
// kind of render target, at small, odd and full-HD sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "tests/win32/drawn_support.h"
#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"
#include "tools/selftest/pixel_rows.h"

namespace {

TEST(DrawnTextures, LevelsAreRenderTargetsOfTheirTexturesOrRefusedCleanly) {
  IDirect3DDevice8* device = DrawDevice(64, 48);
  ASSERT_NE(device, nullptr);
  std::string made;
  std::string refused;
  for (D3DFORMAT format : kDrawnFormats) {
    SCOPED_TRACE(FormatName(format));
    // The pointer starts out non-null so that finding null after a refusal proves the call cleared
    // it. That matters because TextureLevel's destructor hands whatever is left there to
    // TemporarySurfaceRelease.
    int stale = 0;
    TextureLevel level;
    level.level = reinterpret_cast<PlatformSurface*>(&stale);
    // Neither side is a power of two and both are odd, so a size rounded up by the runtime would
    // show in the description checked below.
    const int32_t status =
        DeviceCreateTemporaryRenderTargetTexture(AsDevice(device), format, 37, 23, &level.level);
    if (status != PLATFORM_D3D_OK) {
      EXPECT_EQ(level.level, nullptr);
      refused += std::string(" ") + FormatName(format);
      continue;
    }
    made += std::string(" ") + FormatName(format);
    ASSERT_NE(level.level, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(level.surface()->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, format);
    EXPECT_EQ(desc.Width, 37u);
    EXPECT_EQ(desc.Height, 23u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_NE(desc.Usage & D3DUSAGE_RENDERTARGET, 0u);
    EXPECT_TRUE(SurfaceIsSampledTextureLevel(level.level));
    // The level holds the texture's only reference.
    void* texture = nullptr;
    ASSERT_EQ(level.surface()->GetContainer(IID_IDirect3DTexture8, &texture), D3D_OK);
    // GetContainer adds a reference of its own. Releasing it must leave exactly one, the reference
    // that the level stands for.
    EXPECT_EQ(static_cast<IDirect3DTexture8*>(texture)->Release(), 1u);
  }
  // Which formats can be render-target textures depends on the runtime and the adapter, so the
  // split is printed for the reader and a refusal is not a failure.
  std::printf("render-target textures made:%s; refused:%s\n", made.c_str(), refused.c_str());
}

// What SurfaceIsSampledTextureLevel answers for each kind of surface, with
// no reference left behind.
TEST(DrawnTextures, OnlyLevelZeroOfDefaultOrManagedTexturesIsSampled) {
  IDirect3DDevice8* device = DrawDevice(48, 37);
  ASSERT_NE(device, nullptr);
  const D3DFORMAT format = D3DFMT_X8R8G8B8;
  for (SurfaceKind kind : kSurfaceKinds) {
    SCOPED_TRACE(SurfaceKindName(kind));
    OwnedSurface surface;
    ASSERT_EQ(CreateSurface(device, kind, format, 48, 37, &surface), D3D_OK);
    // The query may have to reach the surface's container to answer, and any reference it took
    // must be given back. The count is therefore compared before and after.
    const ULONG held = ReferenceCount(surface.surface);
    const bool textureLevel =
        kind == SurfaceKind::kRenderTargetTexture || kind == SurfaceKind::kManagedTexture;
    EXPECT_EQ(SurfaceIsSampledTextureLevel(AsSurface(surface.surface)), textureLevel);
    EXPECT_EQ(ReferenceCount(surface.surface), held);
  }
  struct OtherLevel {
    const char* name;
    UINT levels;
    UINT level;
    D3DPOOL pool;
  };
  // Each entry breaks one condition alone: the first is in an accepted pool but is not level 0,
  // the second is level 0 but in system memory.
  for (const OtherLevel& other : {OtherLevel{"level 1 of a managed texture", 2, 1, D3DPOOL_MANAGED},
                                  OtherLevel{"a system-memory texture", 1, 0, D3DPOOL_SYSTEMMEM}}) {
    SCOPED_TRACE(other.name);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, other.levels, 0, format, other.pool, &texture), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(other.level, &level), D3D_OK);
    EXPECT_FALSE(SurfaceIsSampledTextureLevel(AsSurface(level)));
    level->Release();
    // The level is released first, so the texture's count must drop to 0 here. Anything higher
    // would be a reference kept by the query.
    EXPECT_EQ(texture->Release(), 0u);
  }
  IDirect3DCubeTexture8* cube = nullptr;
  // Cube textures are an optional capability, so the face is checked only where the runtime makes
  // one.
  if (SUCCEEDED(device->CreateCubeTexture(16, 1, 0, format, D3DPOOL_MANAGED, &cube))) {
    IDirect3DSurface8* face = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, &face), D3D_OK);
    EXPECT_FALSE(SurfaceIsSampledTextureLevel(AsSurface(face))) << "a cube map's face";
    face->Release();
    EXPECT_EQ(cube->Release(), 0u);
  }
}

enum class TargetKind { kRenderTarget, kBackBuffer, kRenderTargetTexture };

const char* TargetKindName(TargetKind kind) {
  switch (kind) {
    case TargetKind::kRenderTarget:
      return "RenderTarget";
    case TargetKind::kBackBuffer:
      return "BackBuffer";
    case TargetKind::kRenderTargetTexture:
      return "RenderTargetTexture";
  }
  return "?";
}

struct Size {
  UINT width;
  UINT height;
};

constexpr RowMap kRowMaps[] = {RowMap::kIdentity, RowMap::kEveryOtherRow, RowMap::kUneven,
                               RowMap::kBandStyle};

// The parameter pairs the kind of target with its size. The format is not a parameter: the test
// body loops over the formats, because which of them work is known only at run time.
class DrawnFrames : public testing::TestWithParam<std::tuple<TargetKind, Size>> {};

// Makes the target of `kind`; false (with the reason) when the runtime
// refuses.
bool MakeTarget(IDirect3DDevice8* device, TargetKind kind, D3DFORMAT format, Size size,
                OwnedSurface* owned, TextureLevel* level, IDirect3DSurface8** target) {
  // Either `owned` or `level` receives the surface, depending on the kind, and `target` is a
  // borrowed pointer to it. The caller must keep both holders alive while it uses the target and
  // must not release the target itself.
  HRESULT status = D3D_OK;
  switch (kind) {
    case TargetKind::kRenderTarget:
      status = device->CreateRenderTarget(size.width, size.height, format, D3DMULTISAMPLE_NONE,
                                          FALSE, &owned->surface);
      *target = owned->surface;
      break;
    case TargetKind::kBackBuffer:
      status = device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &owned->surface);
      *target = owned->surface;
      break;
    case TargetKind::kRenderTargetTexture:
      status = DeviceCreateTemporaryRenderTargetTexture(AsDevice(device), format, size.width,
                                                        size.height, &level->level);
      *target = level->surface();
      break;
  }
  // A null surface counts as a refusal even if the status reports success.
  return SUCCEEDED(status) && *target != nullptr;
}

// Every row of the frame is its mapped source row, in every format whose
// render-target textures the runtime makes; the band is black and nothing
// else of the target is left as it was.
TEST_P(DrawnFrames, EveryRowIsItsMappedSourceRow) {
  const auto [kind, size] = GetParam();
  // The back buffer takes its size from the device, so each frame size needs a device of its own
  // for the back buffer case to match the frame.
  IDirect3DDevice8* device = DrawDevice(size.width, size.height);
  ASSERT_NE(device, nullptr);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  // The description is a copy, so the back buffer can be released at once and its format still be
  // compared in the loop.
  D3DSURFACE_DESC backBufferDesc{};
  backBuffer->GetDesc(&backBufferDesc);
  backBuffer->Release();
  uint32_t formatsDrawn = 0;
  for (D3DFORMAT format : kDrawnFormats) {
    // The back buffer is in the screen's format alone.
    if (kind == TargetKind::kBackBuffer && format != backBufferDesc.Format) continue;
    SCOPED_TRACE(FormatName(format));
    // The sources and the target are local to the loop body, so each format's surfaces are
    // released before the next format's are made. At 1920x1080 this limits how much video memory
    // is held at a time.
    TextureLevel upper;
    TextureLevel lower;
    // The upper level decides whether the format is available. Once it has been made, a refusal of
    // the lower level or of the target is a failure and no longer a reason to skip.
    if (DeviceCreateTemporaryRenderTargetTexture(AsDevice(device), format, size.width, size.height,
                                                 &upper.level) != PLATFORM_D3D_OK) {
      continue;
    }
    ASSERT_EQ(DeviceCreateTemporaryRenderTargetTexture(AsDevice(device), format, size.width,
                                                       size.height, &lower.level),
              PLATFORM_D3D_OK);
    OwnedSurface owned;
    TextureLevel targetLevel;
    IDirect3DSurface8* target = nullptr;
    ASSERT_TRUE(MakeTarget(device, kind, format, size, &owned, &targetLevel, &target));
    const uint32_t bytes = StorageBytesPerPixel(format);
    const SurfaceImage upperPixels = HashedImage(size.width, size.height, bytes, 1);
    const SurfaceImage lowerPixels = HashedImage(size.width, size.height, bytes, 2);
    std::string why;
    ASSERT_TRUE(PutThroughSystemMemory(device, upper.surface(), upperPixels, &why)) << why;
    ASSERT_TRUE(PutThroughSystemMemory(device, lower.surface(), lowerPixels, &why)) << why;
    ++formatsDrawn;
    for (RowMap map : kRowMaps) {
      SCOPED_TRACE(RowMapName(map));
      // Filled afresh for each map with a third seed. Otherwise rows left by the previous map
      // could pass for rows of this one, since all four maps begin with source row 0.
      ASSERT_TRUE(PutThroughSystemMemory(device, target,
                                         HashedImage(size.width, size.height, bytes, 3), &why))
          << why;
      DrawnFrame frame;
      MakeDrawnFrame(map, size.width, size.height, upper.level, lower.level, &frame);
      bool written = false;
      ASSERT_EQ(DrawFrame(device, target, frame, &written), PLATFORM_D3D_OK);
      EXPECT_TRUE(written);
      SurfaceImage actual;
      ASSERT_TRUE(GetThroughSystemMemory(device, target, &actual, &why)) << why;
      std::string wrong;
      EXPECT_EQ(FirstWrongFrameRow(actual, upperPixels, lowerPixels, frame, format, &wrong), -1)
          << wrong;
    }
  }
  // Formats that are refused are skipped silently, so without this check a run that drew nothing
  // at all would pass.
  EXPECT_GT(formatsDrawn, 0u) << "no format made a render-target texture";
}

// Three kinds and three sizes make nine tests. The sizes reach different layouts: 8x6 splits into
// 3 and 3 rows with no band, 37x23 into 10, a band of 2 and 11, and 1920x1080 into 472, a band of
// 135 and 473.
INSTANTIATE_TEST_SUITE_P(
    , DrawnFrames,
    testing::Combine(testing::Values(TargetKind::kRenderTarget, TargetKind::kBackBuffer,
                                     TargetKind::kRenderTargetTexture),
                     testing::Values(Size{8, 6}, Size{37, 23}, Size{1920, 1080})),
    [](const testing::TestParamInfo<DrawnFrames::ParamType>& info) {
      // Gives names such as BackBuffer_37x23. GoogleTest accepts only letters, digits and
      // underscores here, so the size is joined with a plain x.
      const Size size = std::get<1>(info.param);
      return std::string(TargetKindName(std::get<0>(info.param))) + "_" +
             std::to_string(size.width) + "x" + std::to_string(size.height);
    });

}  // namespace
