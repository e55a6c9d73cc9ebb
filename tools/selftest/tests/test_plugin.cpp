// A stand-in for the plug-in, for the self-test's own tests only: the
// sixteen hooks on top of the project's composer, with one flaw or one way
// of composing chosen at build time. ZQK_TEST_PLUGIN_SWAPPED_EYES puts each
// eye in the other's half; ZQK_TEST_PLUGIN_FAULTS writes through a null
// pointer in ZQK_DD8PreDisplay; ZQK_TEST_PLUGIN_THROUGH composes a frame on
// image surfaces out of place, through a temporary render target
// (THROUGH_RENDER_TARGET, or THROUGH_RENDER_TARGET_KEPT never releasing it)
// or a whole-surface copy into a temporary image surface
// (THROUGH_IMAGE_SURFACE, or THROUGH_IMAGE_SURFACE_IN_ONE_CALL with the first
// eye's rows copied in one call of many rectangles), bands painted by copies
// from a black image surface; with none, the hooks behave as the
// plug-in's (the module-definition file then decides which of them are
// exported).
#include "compose/compose_over_under.h"
#include "hooks/hooks.h"
#include "settings/slot_settings.h"

#ifdef ZQK_TEST_PLUGIN_THROUGH
#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "compose/layout.h"
#include "compose/row_map.h"

#define THROUGH_RENDER_TARGET 1
#define THROUGH_IMAGE_SURFACE 2
#define THROUGH_IMAGE_SURFACE_IN_ONE_CALL 3
#define THROUGH_RENDER_TARGET_KEPT 4

namespace {

// A black image surface `width` x `rows`, or null.
IDirect3DSurface8* MakeBlack(IDirect3DDevice8* device, D3DFORMAT format, uint32_t width,
                             uint32_t rows) {
  IDirect3DSurface8* black = nullptr;
  if (FAILED(device->CreateImageSurface(width, rows, format, &black))) return nullptr;
  D3DLOCKED_RECT locked{};
  if (FAILED(black->LockRect(&locked, nullptr, 0))) {
    black->Release();
    return nullptr;
  }
  for (uint32_t y = 0; y < rows; ++y) {
    std::memset(static_cast<uint8_t*>(locked.pBits) + locked.Pitch * int32_t(y), 0,
                size_t(locked.Pitch));
  }
  black->UnlockRect();
  return black;
}

// The frame built in `work` (the first surface, or a render target holding
// a copy of it that is written back whole), the first eye's rows read from
// `firstEye` and the second eye's from `secondEye`, one row a call.
int32_t ComposeOutOfPlace(IDirect3DDevice8* device, IDirect3DSurface8* first, const Rect& frame,
                          IDirect3DSurface8* second, const Rect& secondRect,
                          const SlotSettings& s) {
  D3DSURFACE_DESC desc{};
  first->GetDesc(&desc);
  const uint32_t width = uint32_t(frame.right - frame.left);
  const uint32_t height = uint32_t(frame.bottom - frame.top);
  const uint32_t top = s.topBlackLines, middle = s.midBlackLines, bottom = s.bottomBlackLines;
  if (height == 0 || width == 0 || height > ROW_MAP_CAPACITY || top + middle + bottom > height) {
    return RESULT_REJECTED;
  }
  std::vector<uint32_t> map(height);
  BuildRowMap(map.data(), height, height, top, middle, bottom);
  const OverUnderLayout layout = ComputeOverUnderLayout(height, top, middle, bottom);
  const bool leftOnTop = s.leftOnTop != 0;
  const uint32_t firstStart = leftOnTop ? top : layout.lowerStart;
  const uint32_t firstEnd = leftOnTop ? layout.middleStart : layout.bottomStart;
  const uint32_t secondStart = leftOnTop ? layout.lowerStart : top;
  const uint32_t secondEnd = leftOnTop ? layout.bottomStart : layout.middleStart;

  IDirect3DSurface8* temporary = nullptr;
  const bool onDevice = ZQK_TEST_PLUGIN_THROUGH == THROUGH_RENDER_TARGET ||
                        ZQK_TEST_PLUGIN_THROUGH == THROUGH_RENDER_TARGET_KEPT;
  const HRESULT made =
      onDevice ? device->CreateRenderTarget(desc.Width, desc.Height, desc.Format,
                                            D3DMULTISAMPLE_NONE, FALSE, &temporary)
               : device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &temporary);
  if (FAILED(made)) return RESULT_BAD_CALL;
  bool done = SUCCEEDED(device->CopyRects(first, nullptr, 0, temporary, nullptr));
  IDirect3DSurface8* work = onDevice ? temporary : first;
  IDirect3DSurface8* firstEye = onDevice ? first : temporary;
  IDirect3DSurface8* secondEye = second == first ? firstEye : second;

  // The rows of frame rows `start` .. `end` - 1 in `rect`, and where they go.
  std::vector<RECT> sources;
  std::vector<POINT> targets;
  const auto rows = [&](const Rect& rect, uint32_t start, uint32_t end) {
    sources.clear();
    targets.clear();
    for (uint32_t r = start; r < end; ++r) {
      const LONG y = rect.top + LONG(map[r]);
      sources.push_back(RECT{rect.left, y, rect.right, y + 1});
      targets.push_back(POINT{frame.left, frame.top + LONG(r)});
    }
  };
  const auto copyEach = [&](IDirect3DSurface8* from) {
    for (size_t i = 0; i < sources.size() && done; ++i) {
      done = SUCCEEDED(device->CopyRects(from, &sources[i], 1, work, &targets[i]));
    }
  };
  rows(frame, firstStart, firstEnd);
  if (ZQK_TEST_PLUGIN_THROUGH == THROUGH_IMAGE_SURFACE_IN_ONE_CALL && done && !sources.empty()) {
    done = SUCCEEDED(
        device->CopyRects(firstEye, sources.data(), UINT(sources.size()), work, targets.data()));
  } else {
    copyEach(firstEye);
  }
  rows(secondRect, secondStart, secondEnd);
  copyEach(secondEye);

  const uint32_t tallest = std::max({top, middle, bottom});
  IDirect3DSurface8* black = tallest > 0 ? MakeBlack(device, desc.Format, width, tallest) : nullptr;
  if (tallest > 0 && black == nullptr) done = false;
  const uint32_t bands[3][2] = {
      {0, top}, {layout.middleStart, middle}, {layout.bottomStart, bottom}};
  for (const auto& band : bands) {
    if (band[1] == 0 || !done) continue;
    const RECT rect{0, 0, LONG(width), LONG(band[1])};
    const POINT at{frame.left, frame.top + LONG(band[0])};
    done = SUCCEEDED(device->CopyRects(black, &rect, 1, work, &at));
  }
  if (black != nullptr) black->Release();
  if (onDevice && done) done = SUCCEEDED(device->CopyRects(temporary, nullptr, 0, first, nullptr));
  if (ZQK_TEST_PLUGIN_THROUGH != THROUGH_RENDER_TARGET_KEPT) temporary->Release();
  return done ? RESULT_OK : RESULT_BAD_CALL;
}

}  // namespace
#endif

extern "C" {

int32_t HOOK_CALL ZQK_DD8PreDeinitialize() noexcept { return RESULT_OK; }
int32_t HOOK_CALL ZQK_DD8PreStart() noexcept { return RESULT_OK; }
int32_t HOOK_CALL ZQK_DD8PostStart() noexcept { return RESULT_OK; }
int32_t HOOK_CALL ZQK_DD8PostQueue() noexcept { return RESULT_OK; }
int32_t HOOK_CALL ZQK_DD8PostDisplay() noexcept { return RESULT_OK; }
int32_t HOOK_CALL ZQK_DD8PrePause() noexcept { return RESULT_OK; }
int32_t HOOK_CALL ZQK_DD8PostPause() noexcept { return RESULT_OK; }
int32_t HOOK_CALL ZQK_DD8Configure() noexcept { return RESULT_OK; }
int32_t HOOK_CALL ZQK_DD8InterlaceStart() noexcept { return RESULT_INTERLACE; }
int32_t HOOK_CALL ZQK_DD8InterlaceStop() noexcept { return RESULT_INTERLACE; }
int32_t HOOK_CALL ZQK_DD8InterlaceReversed() noexcept { return RESULT_INTERLACE; }

int32_t HOOK_CALL ZQK_DD8PostInitialize(uintptr_t, uint32_t slot, uintptr_t, uintptr_t, uintptr_t) {
  return LoadSlotSettings(slot);
}

int32_t HOOK_CALL ZQK_DD8PostInitializeEx(uintptr_t context, uint32_t slot, uintptr_t a3,
                                          uintptr_t a4, uintptr_t a5) {
  return ZQK_DD8PostInitialize(context, slot, a3, a4, a5);
}

int32_t HOOK_CALL ZQK_DD8PreQueue(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                  uintptr_t, uint32_t* cleared) {
  if (cleared != nullptr) *cleared = 0;
  return RESULT_OK;
}

int32_t HOOK_CALL ZQK_DD8PreDisplayRect(uintptr_t, uint32_t slot, PlatformDevice* device,
                                        PlatformSurface* first, const Rect* firstRect,
                                        PlatformSurface* second, const Rect* secondRect) {
  if (slot >= SLOT_COUNT) return RESULT_BAD_CALL;
  SlotSettings settings = GetSlotSettings(slot);
#ifdef ZQK_TEST_PLUGIN_SWAPPED_EYES
  settings.leftOnTop = settings.leftOnTop == 0 ? 1 : 0;
#endif
#ifdef ZQK_TEST_PLUGIN_THROUGH
  // Only on image surfaces, whose copies every runtime carries out alike;
  // the other kinds go to the project's composer.
  IDirect3DSurface8* firstSurface = reinterpret_cast<IDirect3DSurface8*>(first);
  D3DSURFACE_DESC desc{};
  if (firstSurface != nullptr && firstRect != nullptr && secondRect != nullptr &&
      second != nullptr && SUCCEEDED(firstSurface->GetDesc(&desc)) &&
      desc.Pool == D3DPOOL_SYSTEMMEM) {
    return ComposeOutOfPlace(reinterpret_cast<IDirect3DDevice8*>(device), firstSurface, *firstRect,
                             reinterpret_cast<IDirect3DSurface8*>(second), *secondRect, settings);
  }
#endif
  return ComposeOverUnder(device, first, firstRect, second, secondRect, settings.leftOnTop,
                          settings.topBlackLines, settings.midBlackLines,
                          settings.bottomBlackLines);
}

int32_t HOOK_CALL ZQK_DD8PreDisplay(uintptr_t context, uint32_t slot, PlatformDevice* device,
                                    PlatformSurface* first, PlatformSurface* second) {
#ifdef ZQK_TEST_PLUGIN_FAULTS
  // Volatile, so the compiler cannot see the null and emit a trap instead.
  int32_t* volatile nowhere = nullptr;
  *nowhere = 1;
#endif
  if (slot >= SLOT_COUNT) return RESULT_BAD_CALL;
  if (first == nullptr || second == nullptr) return RESULT_REJECTED;
  SurfaceDesc firstDesc{};
  SurfaceDesc secondDesc{};
  SurfaceGetDesc(first, &firstDesc);
  SurfaceGetDesc(second, &secondDesc);
  const Rect firstRect{0, 0, int32_t(firstDesc.width), int32_t(firstDesc.height)};
  const Rect secondRect{0, 0, int32_t(secondDesc.width), int32_t(secondDesc.height)};
  return ZQK_DD8PreDisplayRect(context, slot, device, first, &firstRect, second, &secondRect);
}

}  // extern "C"
