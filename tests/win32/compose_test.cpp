// Frames composed by the plug-in on real Direct3D 8 surfaces, against the
// out-of-place reference, and the cases the display hooks refuse.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/win32/surface_support.h"
#include "tests/win32/win32_support.h"

namespace {

// What one pixel format is expected to give: the hook's answer, and whether the model clears the
// bands or keeps them.
struct FormatCase {
  D3DFORMAT format;
  int32_t result;     // the bottom band's fill decides it
  bool bandsPainted;  // false where the fill cannot or does not paint
};

// The answer and the bands are separate expectations. A8 and A8P8 answer with an error and P8 with
// success, yet all three keep their band rows, and in all three the image rows must still match
// the model.
const FormatCase kFormats[] = {
    {D3DFMT_R8G8B8, RESULT_OK, true},    {D3DFMT_A8R8G8B8, RESULT_OK, true},
    {D3DFMT_X8R8G8B8, RESULT_OK, true},  {D3DFMT_R5G6B5, RESULT_OK, true},
    {D3DFMT_X1R5G5B5, RESULT_OK, true},  {D3DFMT_A1R5G5B5, RESULT_OK, true},
    {D3DFMT_A4R4G4B4, RESULT_OK, true},  {D3DFMT_R3G3B2, RESULT_OK, true},
    {D3DFMT_A8, RESULT_BAD_CALL, false}, {D3DFMT_A8R3G3B2, RESULT_OK, true},
    {D3DFMT_X4R4G4B4, RESULT_OK, true},  {D3DFMT_A8P8, RESULT_BAD_CALL, false},
    {D3DFMT_P8, RESULT_OK, false},
};

TEST(Compose, EveryFormatMatchesTheReference) {
  // An odd width leaves row padding in the narrow formats; it must survive.
  constexpr UINT kWidth = 37;
  // Bands of 3, 2 and 3 rows leave 42, so each half has 21 rows drawn from 50 and the row choice
  // has to round.
  constexpr UINT kHeight = 50;
  const Rect frame{0, 0, int32_t(kWidth), int32_t(kHeight)};
  for (uint32_t leftOnTop : {0u, 1u}) {
    const FrameSettings settings{leftOnTop, 3, 2, 3};
    ConfigureSlot(2, settings);
    for (const FormatCase& c : kFormats) {
      const std::string label =
          "format " + std::to_string(c.format) + " LeftOnTop " + std::to_string(leftOnTop);
      IDirect3DSurface8* first = CreateImage(c.format, kWidth, kHeight);
      IDirect3DSurface8* second = CreateImage(c.format, kWidth, kHeight);
      ASSERT_TRUE(first != nullptr && second != nullptr) << label;
      FillPattern(first, c.format);
      FillPattern(second, c.format + 100);
      // Both snapshots have to precede the call, since the hook composes into `first` itself.
      const SurfaceImage before = Snapshot(first);
      const SurfaceImage other = Snapshot(second);
      EXPECT_EQ(LoadPlugin().preDisplay(0, 2, AsDevice(TestDevice()), AsSurface(first),
                                        AsSurface(second)),
                c.result)
          << label;
      const SurfaceImage expected =
          ReferenceOverUnder(before, frame, other, frame, settings, c.bandsPainted);
      EXPECT_EQ(FirstDifferentRow(Snapshot(first), expected), -1) << label;
      // The second surface is an input and must come back unchanged.
      EXPECT_EQ(FirstDifferentRow(Snapshot(second), other), -1) << label;
      first->Release();
      second->Release();
    }
  }
}

// Both rectangles are 16 by 20, but the second starts at column 8, row 6 of a larger surface. With
// LeftOnTop 0 the second image is on top: 17 image rows split into 8 and 9, so frame row 1 comes
// from row 6 of `second`, and frame row 10 from row 0 of `first`.
TEST(Compose, SecondRectangleAwayFromTheOriginIsReadFromItsOwnRowsAndColumns) {
  const FrameSettings settings{0, 1, 1, 1};
  ConfigureSlot(3, settings);
  IDirect3DSurface8* first = CreateImage(D3DFMT_R5G6B5, 16, 20);
  IDirect3DSurface8* second = CreateImage(D3DFMT_R5G6B5, 24, 26);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  FillPattern(first, 5);
  FillPattern(second, 6);
  const SurfaceImage before = Snapshot(first);
  const SurfaceImage other = Snapshot(second);
  const Rect firstRect{0, 0, 16, 20};
  const Rect secondRect{8, 6, 24, 26};
  EXPECT_EQ(LoadPlugin().preDisplayRect(0, 3, AsDevice(TestDevice()), AsSurface(first), &firstRect,
                                        AsSurface(second), &secondRect),
            RESULT_OK);
  const SurfaceImage expected =
      ReferenceOverUnder(before, firstRect, other, secondRect, settings, true);
  EXPECT_EQ(FirstDifferentRow(Snapshot(first), expected), -1);
  first->Release();
  second->Release();
}

// Copies the whole of `source` into `destination` with the device.
void CopyWhole(IDirect3DSurface8* source, IDirect3DSurface8* destination) {
  // The rectangle has the fixed back buffer size, so both surfaces must be at least that large. A
  // failed assertion here leaves this helper, not the test that called it.
  const RECT whole{0, 0, LONG(kBackBufferWidth), LONG(kBackBufferHeight)};
  const POINT origin{0, 0};
  ASSERT_EQ(TestDevice()->CopyRects(source, &whole, 1, destination, &origin), D3D_OK);
}

// Sets the unused byte of every X8R8G8B8 pixel: a render target keeps only
// the colour channels and reads back 0xFF there.
void SetUnusedBytes(IDirect3DSurface8* surface) {
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < desc.Height; ++y) {
    // Rows are stepped by the pitch, which may be larger than four bytes times the width.
    uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(locked.Pitch) * y;
    // X8R8G8B8 is stored with blue first, so the unused byte is the fourth of each pixel.
    for (UINT x = 0; x < desc.Width; ++x) row[4 * x + 3] = 0xFF;
  }
  surface->UnlockRect();
}

// Without D3DPRESENTFLAG_LOCKABLE_BACKBUFFER the back buffer does not lock
// on most runtimes (one locks it anyway): its bands then come from copies.
TEST(Compose, BackBufferThatCannotBeLockedGetsItsRowsAndItsBands) {
  ASSERT_NE(TestDevice(), nullptr);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(TestDevice()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  D3DSURFACE_DESC desc{};
  backBuffer->GetDesc(&desc);
  // SetUnusedBytes and the colour mask at the end both rely on this four-byte layout.
  ASSERT_EQ(desc.Format, D3DFMT_X8R8G8B8) << "needs a 24-bit screen";
  D3DLOCKED_RECT locked{};
  // Either answer is accepted, but a lock that succeeds has to be released before the copies and
  // the hook use the surface.
  if (backBuffer->LockRect(&locked, nullptr, 0) == D3D_OK) backBuffer->UnlockRect();

  // The back buffer may not be readable directly, so `left` holds its starting content for the
  // model and `readBack` receives the result.
  IDirect3DSurface8* left = CreateImage(desc.Format, desc.Width, desc.Height);
  IDirect3DSurface8* right = CreateImage(desc.Format, desc.Width, desc.Height);
  IDirect3DSurface8* readBack = CreateImage(desc.Format, desc.Width, desc.Height);
  ASSERT_TRUE(left != nullptr && right != nullptr && readBack != nullptr);
  FillPattern(left, 11);
  FillPattern(right, 12);
  SetUnusedBytes(left);
  SetUnusedBytes(right);
  // The back buffer must hold the left image before the hook runs, because it is passed as the
  // first surface and composed in place.
  CopyWhole(left, backBuffer);

  const FrameSettings settings{1, 2, 2, 2};
  ConfigureSlot(0, settings);
  EXPECT_EQ(LoadPlugin().preDisplay(0, 0, AsDevice(TestDevice()), AsSurface(backBuffer),
                                    AsSurface(right)),
            RESULT_OK);

  CopyWhole(backBuffer, readBack);
  const Rect frame{0, 0, int32_t(desc.Width), int32_t(desc.Height)};
  // `left` was not handed to the hook, so its snapshot can be taken after the call and still shows
  // what the back buffer started with.
  const SurfaceImage expected =
      ReferenceOverUnder(Snapshot(left), frame, Snapshot(right), frame, settings, true);
  // A copy into the back buffer need not keep the unused X bits.
  EXPECT_EQ(FirstDifferentPixelRow(Snapshot(readBack), expected, desc.Width, desc.Height, 0xFFFFFF),
            -1);
  readBack->Release();
  right->Release();
  left->Release();
  // GetBackBuffer added a reference, which is given back here.
  backBuffer->Release();
}

// Each case spoils one argument of an otherwise valid call, then checks the answer and that both
// full-size surfaces kept every byte.
TEST(Compose, RefusedCallsChangeNeitherSurface) {
  // The bands take 3 of the 12 rows, so the settings fit the frame and give no reason of their own
  // to refuse.
  ConfigureSlot(0, {1, 1, 1, 1});
  const Plugin& plugin = LoadPlugin();
  PlatformDevice* device = AsDevice(TestDevice());
  IDirect3DSurface8* first = CreateImage(D3DFMT_X8R8G8B8, 16, 12);
  IDirect3DSurface8* second = CreateImage(D3DFMT_X8R8G8B8, 16, 12);
  // Same format and width as `first` but two rows fewer; the next surface has the same size and
  // another format.
  IDirect3DSurface8* shorter = CreateImage(D3DFMT_X8R8G8B8, 16, 10);
  IDirect3DSurface8* otherFormat = CreateImage(D3DFMT_R5G6B5, 16, 12);
  ASSERT_TRUE(first && second && shorter && otherFormat);
  PlatformSurface* a = AsSurface(first);
  PlatformSurface* b = AsSurface(second);
  const Rect whole{0, 0, 16, 12};
  // The height comes out as 0 - 12 = -12. The case passes it for both surfaces, so the sizes agree
  // and the direction alone is wrong.
  const Rect inverted{0, 12, 16, 0};

  // std::function lets calls to two different hooks share one table. The lambdas capture by
  // reference, so the surfaces and rectangles must outlive the loop.
  struct Refusal {
    const char* label;
    std::function<int32_t()> call;
    int32_t result;
  };
  // Bad surfaces and rectangles are expected to give RESULT_REJECTED, a slot out of range
  // RESULT_BAD_CALL.
  const Refusal refusals[] = {
      {"no first surface",
       [&] { return plugin.preDisplayRect(0, 0, device, nullptr, &whole, b, &whole); },
       RESULT_REJECTED},
      {"no second surface", [&] { return plugin.preDisplay(0, 0, device, a, nullptr); },
       RESULT_REJECTED},
      {"sizes differ", [&] { return plugin.preDisplay(0, 0, device, a, AsSurface(shorter)); },
       RESULT_REJECTED},
      {"formats differ", [&] { return plugin.preDisplay(0, 0, device, a, AsSurface(otherFormat)); },
       RESULT_REJECTED},
      {"inverted rectangles",
       [&] { return plugin.preDisplayRect(0, 0, device, a, &inverted, b, &inverted); },
       RESULT_REJECTED},
      {"slot 4 on PreDisplay", [&] { return plugin.preDisplay(0, 4, device, a, b); },
       RESULT_BAD_CALL},
      {"slot 4 on PreDisplayRect",
       [&] { return plugin.preDisplayRect(0, 4, device, a, &whole, b, &whole); }, RESULT_BAD_CALL},
  };
  for (const Refusal& refusal : refusals) {
    // Both surfaces are refilled for each case, so damage done by one call is not carried into the
    // next comparison.
    FillPattern(first, 21);
    FillPattern(second, 22);
    const SurfaceImage firstBefore = Snapshot(first);
    const SurfaceImage secondBefore = Snapshot(second);
    EXPECT_EQ(refusal.call(), refusal.result) << refusal.label;
    EXPECT_EQ(FirstDifferentRow(Snapshot(first), firstBefore), -1) << refusal.label;
    EXPECT_EQ(FirstDifferentRow(Snapshot(second), secondBefore), -1) << refusal.label;
  }
  otherFormat->Release();
  shorter->Release();
  second->Release();
  first->Release();
}

}  // namespace
