// Composition under hostile input: the input decides both surfaces (size,
// any format code, pitch), whether one surface holds both eyes, both
// rectangles, the four slot settings, the slot, which display hook is called
// and how the device behaves (copies within one surface refused, all or only
// the k-th; temporary surfaces refused; the first surface not locking), and
// whether either eye is multisampled, with what the runtime then gets wrong
// (copies into a multisampled surface refused or writing nothing, copies
// within one refused, no target of its type). After every call the
// result, the guard bytes, the second surface and the first surface are checked against an
// independent account of what the call must do; any difference traps.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "compose/compose_over_under.h"
#include "compose/compose_report.h"
#include "compose/device_draw_checks.h"
#include "hooks/hooks.h"
#include "platform/software/software_host.h"
#include "settings/slot_settings.h"
#include "tests/fuzz/guarded_surface.h"
#include "tests/support/emulated_runtimes.h"
#include "tests/support/reference_frame.h"
#include "tests/support/slot_registry.h"

namespace {

constexpr uint32_t kMaxHeight = 4100;  // a little over the 4096-row map
constexpr uint32_t kMaxWidth = 256;
constexpr uint32_t kMaxPixels = 65536;  // keeps tall surfaces narrow, and runs fast
constexpr uint32_t kMaxSteps = 3;

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "compose_fuzz: %s\n", what);
    __builtin_trap();
  }
}

// Codes the fill paints, codes it refuses, codes only the runtime knows and
// codes nobody defines; any other 32-bit code can come in raw as well.
constexpr uint32_t kFormats[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                                 35, 36, 37, 38, 39, 40, 41, 50, 51, 52, 60, 61, 62, 63, 64,
                                 65, 67, 70, 71, 73, 75, 77, 79, 80, 0,  19, 42, 99};

uint32_t ConsumeFormat(FuzzedDataProvider& input) {
  const uint8_t choice = input.ConsumeIntegral<uint8_t>();
  if (choice >= 240) return input.ConsumeIntegral<uint32_t>();
  return kFormats[choice % (sizeof kFormats / sizeof kFormats[0])];
}

// The formats whose rows the composer can move by hand under a lock.
bool Movable(uint32_t format) {
  return (format >= 20 && format <= 30) || format == 40 || format == 41;
}

// The formats the fill accepts. It paints all of them but P8, which it locks
// and leaves as it was; black is every byte 0 in each.
bool FillAccepts(uint32_t format) {
  return (format >= 20 && format <= 27) || format == 29 || format == 30 || format == 41;
}

// The kinds of surface, by the two bits the input gives them, in the order
// of kSoftSurfaceKinds.
enum : uint32_t { kImage = 0, kManaged = 1, kLockableRenderTarget = 2, kRenderTarget = 3 };

void SetKind(PlatformSurface* surface, uint32_t kind) {
  SetSurfaceKind(surface, kSoftSurfaceKinds[kind]);
}

struct SurfaceShape {
  uint32_t format;
  uint32_t width;
  uint32_t height;
  int32_t pitch;
};

SurfaceShape ConsumeShape(FuzzedDataProvider& input, const SurfaceShape* like) {
  SurfaceShape shape{};
  const uint8_t choice = input.ConsumeIntegral<uint8_t>();
  const bool sameFormat = like != nullptr && (choice & 0x0F) != 0;
  const bool sameSize = like != nullptr && (choice & 0xF0) != 0;
  shape.format = sameFormat ? like->format : ConsumeFormat(input);
  if (sameSize) {
    shape.width = like->width;
    shape.height = like->height;
  } else {
    shape.height = input.ConsumeIntegralInRange<uint32_t>(0, kMaxHeight);
    const uint32_t widest = shape.height == 0 ? kMaxWidth : kMaxPixels / shape.height;
    shape.width =
        input.ConsumeIntegralInRange<uint32_t>(0, widest < kMaxWidth ? widest : kMaxWidth);
    // Pixels of a code the runtime does not define take no memory, so such a
    // surface may claim any width, past INT32_MAX too.
    if (SoftBytesPerPixel(shape.format) == 0 && input.ConsumeIntegral<uint8_t>() >= 224) {
      shape.width = input.ConsumeIntegral<uint32_t>();
    }
  }
  // A width taken from the other surface is only wide without memory.
  if (shape.width > kMaxWidth && SoftBytesPerPixel(shape.format) != 0) shape.width = kMaxWidth;
  const uint32_t rowBytes = shape.width * SoftBytesPerPixel(shape.format);
  shape.pitch = static_cast<int32_t>(rowBytes + input.ConsumeIntegralInRange<uint32_t>(0, 16));
  return shape;
}

// A rectangle inside a surface of `width` x `height`, or raw 32-bit values.
Rect ConsumeRect(FuzzedDataProvider& input, uint32_t width, uint32_t height) {
  if (input.ConsumeIntegral<uint8_t>() >= 224) {
    return Rect{input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>(),
                input.ConsumeIntegral<int32_t>(), input.ConsumeIntegral<int32_t>()};
  }
  Rect r{};
  r.left = int32_t(input.ConsumeIntegralInRange<uint32_t>(0, width));
  r.right = int32_t(input.ConsumeIntegralInRange<uint32_t>(uint32_t(r.left), width));
  r.top = int32_t(input.ConsumeIntegralInRange<uint32_t>(0, height));
  r.bottom = int32_t(input.ConsumeIntegralInRange<uint32_t>(uint32_t(r.top), height));
  return r;
}

// Mostly a rectangle of the size of `like` placed inside the surface (when it
// fits), so that the sizes agree often enough to reach the composition.
Rect ConsumeSecondRect(FuzzedDataProvider& input, const Rect& like, uint32_t width,
                       uint32_t height) {
  const int64_t w = int64_t{like.right} - like.left;
  const int64_t h = int64_t{like.bottom} - like.top;
  if (input.ConsumeIntegral<uint8_t>() < 192 && w >= 0 && h >= 0 && w <= width && h <= height) {
    Rect r{};
    r.left = int32_t(input.ConsumeIntegralInRange<uint32_t>(0, uint32_t(width - w)));
    r.top = int32_t(input.ConsumeIntegralInRange<uint32_t>(0, uint32_t(height - h)));
    // Unsigned sums: with a memoryless surface wider than INT32_MAX they wrap.
    r.right = int32_t(uint32_t(r.left) + uint32_t(w));
    r.bottom = int32_t(uint32_t(r.top) + uint32_t(h));
    return r;
  }
  return ConsumeRect(input, width, height);
}

int32_t Extent(uint32_t size) { return int32_t(size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size); }

uint32_t ConsumeBand(FuzzedDataProvider& input, bool raw, uint32_t frameHeight) {
  if (raw) return input.ConsumeIntegral<uint32_t>();
  return input.ConsumeIntegralInRange<uint32_t>(0, frameHeight);
}

SurfaceImage Image(const GuardedSurface& guarded) {
  const uint8_t* pixels = guarded.memory.data() + GUARD_BYTES;
  return SurfaceImage{std::vector<uint8_t>(pixels, pixels + guarded.pixelBytes),
                      guarded.surface.pitch, SoftBytesPerPixel(guarded.surface.format)};
}

bool Equal(const GuardedSurface& guarded, const SurfaceImage& image) {
  return guarded.pixelBytes == image.bytes.size() &&
         (guarded.pixelBytes == 0 || std::memcmp(guarded.memory.data() + GUARD_BYTES,
                                                 image.bytes.data(), guarded.pixelBytes) == 0);
}

bool Inside(const Rect& r, const SurfaceShape& s) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
         int64_t{r.right} <= int64_t{s.width} && int64_t{r.bottom} <= int64_t{s.height};
}

// Whether the composer must accept the call, worked out from the inputs
// alone: present objects, rectangles inside their surfaces and of one size,
// 1 to 4096 rows, bands that fit, one format for both surfaces.
bool Composable(bool present, const Rect& a, const SurfaceShape& sa, const Rect& b,
                const SurfaceShape& sb, uint32_t top, uint32_t middle, uint32_t bottom) {
  if (!present || !Inside(a, sa) || !Inside(b, sb) || sa.format != sb.format) return false;
  const int64_t width = int64_t{a.right} - a.left;
  const int64_t height = int64_t{a.bottom} - a.top;
  if (width != int64_t{b.right} - b.left || height != int64_t{b.bottom} - b.top) return false;
  return height >= 1 && height <= 4096 && uint64_t{top} + middle + bottom <= uint64_t(height);
}

// One small fixed composition, so every input starts from the same row-map
// key whatever ran before it.
void ResetRowMapKey() {
  static GuardedSurface first;
  static GuardedSurface second;
  GuardedSurfaceInit(&first, 22, 1, 2, 4, 1);
  GuardedSurfaceInit(&second, 22, 1, 2, 4, 2);
  PlatformDevice device{};
  const Rect whole{0, 0, 1, 2};
  Check(ComposeOverUnder(&device, &first.surface, &whole, &second.surface, &whole, 0, 0, 0, 0) ==
            RESULT_OK,
        "fixed composition failed");
  GuardedSurfaceRelease(&first);
  GuardedSurfaceRelease(&second);
}

// Which eyes are multisampled and how the runtime treats them, from one
// input byte; `eyes` 0 leaves both plain and the device as it was.
struct MultisampledHost {
  uint32_t eyes;  // bit 0 the first surface, bit 1 the second
  SoftCopyOutcome plainInto;
  bool refuseWithin;
  bool readbackOverwrites;
  bool typeOffered;
  bool locksWritePartly;
};

MultisampledHost ConsumeMultisampledHost(FuzzedDataProvider& input) {
  const uint8_t choice = input.ConsumeIntegral<uint8_t>();
  const uint32_t outcome = (choice >> 2) & 3;
  return MultisampledHost{
      choice & 3u,          static_cast<SoftCopyOutcome>(outcome == 3 ? 0 : outcome),
      (choice & 0x10) != 0, (choice & 0x20) != 0,
      (choice & 0x40) == 0, (choice & 0x80) != 0};
}

// A multisampled surface is a render target, made lockable or not.
void MakeMultisampled(PlatformSurface* surface, const MultisampledHost& host, bool lockable) {
  constexpr uint32_t kType = 4;
  SoftSurfaceSetKind(surface, PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, lockable);
  SoftSurfaceSetMultisample(surface, kType, lockable, host.locksWritePartly);
}

void SetMultisampledDevice(PlatformDevice* device, const MultisampledHost& host) {
  device->plainIntoMultisampled = host.plainInto;
  device->systemMemoryIntoMultisampled =
      host.plainInto == SOFT_COPY_RIGHT ? SOFT_COPY_NOTHING_WRITTEN : host.plainInto;
  device->refuseCopiesWithinMultisampled = host.refuseWithin;
  device->multisampledReadbackOverwritesDestination = host.readbackOverwrites;
  device->multisampleTypesOffered = host.typeOffered ? 1u << 4 : 0u;
}

// Every row of `guarded` is the row of one of the two frames: what a frame
// whose bands were painted, or left as they were, must look like.
bool EachRowFromEither(const GuardedSurface& guarded, const SurfaceImage& painted,
                       const SurfaceImage& unpainted, uint32_t height) {
  const size_t pitch = static_cast<size_t>(guarded.surface.pitch);
  if (guarded.pixelBytes != painted.bytes.size() || guarded.pixelBytes != unpainted.bytes.size() ||
      height == 0 || pitch == 0) {
    return Equal(guarded, painted);
  }
  const uint8_t* pixels = guarded.memory.data() + GUARD_BYTES;
  for (uint32_t y = 0; y < height; ++y) {
    const size_t at = y * pitch;
    if (at >= guarded.pixelBytes) break;
    const size_t left = guarded.pixelBytes - at;
    const size_t bytes = left < pitch ? left : pitch;
    if (std::memcmp(pixels + at, painted.bytes.data() + at, bytes) != 0 &&
        std::memcmp(pixels + at, unpainted.bytes.data() + at, bytes) != 0) {
      return false;
    }
  }
  return true;
}

void ComposeOnce(FuzzedDataProvider& input, uint32_t step) {
  const bool withRects = input.ConsumeBool();
  const SurfaceShape shapeA = ConsumeShape(input, nullptr);
  const SurfaceShape shapeB = ConsumeShape(input, &shapeA);
  const uint8_t absent = input.ConsumeIntegral<uint8_t>();
  const bool dropObjects = (absent & 0xE0) == 0xE0;  // now and then a null argument
  const bool noDevice = dropObjects && (absent & 1) != 0;
  const bool noFirst = dropObjects && (absent & 2) != 0;
  const bool noSecond = dropObjects && (absent & 4) != 0;
  const bool noFirstRect = withRects && dropObjects && (absent & 8) != 0;
  const bool noSecondRect = withRects && dropObjects && (absent & 16) != 0;
  const uint8_t refusal = input.ConsumeIntegral<uint8_t>();
  const int32_t lockRefusal = (refusal & 15) == 15 ? PLATFORM_D3DERR_INVALIDCALL : 0;
  const bool refuseSameSurfaceCopies = (refusal & 0x10) != 0;
  const bool refuseTemporarySurfaces = (refusal & 0x20) != 0;
  const bool oneSurface = (refusal & 0x40) != 0;  // the first surface passed as both eyes
  const uint32_t refusedCopyNumber = (refusal & 0x80) != 0 ? 1 + (refusal & 7) : 0;
  // The kinds of surface and what the runtime gets wrong.
  const uint8_t host = input.ConsumeIntegral<uint8_t>();
  const uint32_t kindA = host & 3;
  const uint32_t kindB = oneSurface ? kindA : (host >> 2) & 3;
  const bool vulkanRuntime = (host & 0x10) != 0;
  const bool noA8P8BetweenImages = (host & 0x20) != 0;
  const bool refuseTemporaryRenderTargets = (host & 0x40) != 0;
  const SurfaceShape& shapeSecond = oneSurface ? shapeA : shapeB;

  // Without rectangles the hook frames each whole surface, a size past
  // INT32_MAX clamped to it.
  Rect rectA{0, 0, Extent(shapeA.width), Extent(shapeA.height)};
  Rect rectB{0, 0, Extent(shapeSecond.width), Extent(shapeSecond.height)};
  if (withRects) {
    rectA = ConsumeRect(input, shapeA.width, shapeA.height);
    rectB = ConsumeSecondRect(input, rectA, shapeSecond.width, shapeSecond.height);
  }
  const int64_t rectRows = int64_t{rectA.bottom} - rectA.top;
  const uint32_t frameRows =
      rectRows >= 0 && rectRows <= kMaxHeight ? uint32_t(rectRows) : shapeA.height;
  const uint8_t rawBands = input.ConsumeIntegral<uint8_t>();
  FrameSettings settings{};
  settings.leftOnTop = input.ConsumeIntegral<uint8_t>() >= 128 ? input.ConsumeIntegral<uint32_t>()
                                                               : input.ConsumeBool();
  settings.top = ConsumeBand(input, (rawBands & 0xC0) == 0xC0, frameRows);
  settings.middle = ConsumeBand(input, (rawBands & 0x30) == 0x30, frameRows);
  settings.bottom = ConsumeBand(input, (rawBands & 0x0C) == 0x0C, frameRows);
  const uint8_t slotChoice = input.ConsumeIntegral<uint8_t>();
  const uint32_t slot =
      slotChoice < 248 ? slotChoice % SLOT_COUNT : input.ConsumeIntegral<uint32_t>();
  const MultisampledHost multisampled = ConsumeMultisampledHost(input);
  const bool firstMultisampled =
      (multisampled.eyes & 1) != 0 || (oneSurface && multisampled.eyes != 0);
  const bool secondMultisampled = oneSurface ? firstMultisampled : (multisampled.eyes & 2) != 0;

  // The settings reach the slot the way the host's do: registry, then the
  // initialise hook. A slot past the store is refused and keeps nothing.
  const uint32_t loadedSlot = slot % SLOT_COUNT;
  StoreSlotSettings(loadedSlot, settings.leftOnTop, settings.top, settings.middle, settings.bottom);
  Check(ZQK_DD8PostInitialize(0, loadedSlot, 0, 0, 0) == RESULT_OK, "initialise failed");
  if (slot >= SLOT_COUNT) {
    Check(ZQK_DD8PostInitialize(0, slot, 0, 0, 0) == RESULT_BAD_CALL, "slot past the store loaded");
  }
  const SlotSettings loaded = GetSlotSettings(loadedSlot);
  Check(loaded.leftOnTop == settings.leftOnTop && loaded.topBlackLines == settings.top &&
            loaded.midBlackLines == settings.middle && loaded.bottomBlackLines == settings.bottom,
        "settings not loaded as stored");

  GuardedSurface a;
  GuardedSurface b;
  GuardedSurfaceInit(&a, shapeA.format, shapeA.width, shapeA.height, shapeA.pitch, 2 * step + 1);
  GuardedSurfaceInit(&b, shapeB.format, shapeB.width, shapeB.height, shapeB.pitch, 2 * step + 2);
  SetKind(&a.surface, kindA);
  SetKind(&b.surface, kindB);
  // A lockable multisampled surface is one of the kinds that lock.
  if (firstMultisampled) MakeMultisampled(&a.surface, multisampled, kindA == kLockableRenderTarget);
  if (secondMultisampled && !oneSurface) {
    MakeMultisampled(&b.surface, multisampled, kindB == kLockableRenderTarget);
  }
  const bool firstLocks = lockRefusal == 0 && (firstMultisampled ? kindA == kLockableRenderTarget
                                                                 : kindA != kRenderTarget);
  if (!firstLocks) a.surface.lockRefusal = PLATFORM_D3DERR_INVALIDCALL;
  const SurfaceImage beforeA = Image(a);
  const SurfaceImage beforeB = Image(b);
  // The device lives at one address call after call, each time another.
  ForgetDeviceDrawChecks();
  PlatformDevice device{};
  // That runtime also refuses copies within one surface, and its draws into
  // a multisampled surface reach one sample in four.
  device.refuseSameSurfaceCopies = refuseSameSurfaceCopies || vulkanRuntime;
  device.refuseTemporarySurfaces = refuseTemporarySurfaces;
  device.refuseTemporaryRenderTargets = refuseTemporaryRenderTargets;
  device.refuseSameSurfaceCopyNumber = refusedCopyNumber;
  device.readbackOverwritesDestination = vulkanRuntime;
  device.refuseManagedToDefaultCopies = vulkanRuntime;
  device.drawsIntoMultisampledPartly = vulkanRuntime;
  device.refuseSystemMemoryCopiesOfFormat = noA8P8BetweenImages ? 40 : 0;
  if (firstMultisampled || secondMultisampled) SetMultisampledDevice(&device, multisampled);

  PlatformDevice* deviceArg = noDevice ? nullptr : &device;
  PlatformSurface* firstArg = noFirst ? nullptr : &a.surface;
  PlatformSurface* secondArg = noSecond ? nullptr : oneSurface ? &a.surface : &b.surface;
  int32_t result = 0;
  if (withRects) {
    result = ZQK_DD8PreDisplayRect(0, slot, deviceArg, firstArg, noFirstRect ? nullptr : &rectA,
                                   secondArg, noSecondRect ? nullptr : &rectB);
  } else {
    result = ZQK_DD8PreDisplay(0, slot, deviceArg, firstArg, secondArg);
  }

  Check(result == RESULT_OK || result == RESULT_REJECTED || result == RESULT_BAD_CALL ||
            result == RESULT_LOCK_FAILED,
        "result outside the four codes");
  Check(GuardsIntact(&a), "guard bytes of the first surface changed");
  Check(GuardsIntact(&b), "guard bytes of the second surface changed");
  Check(Equal(b, beforeB), "second surface changed");
  Check(device.temporarySurfacesAlive == 0, "a temporary surface outlived the call");
  // Every lock the fill takes is given back; a refused one is not.
  Check(!a.surface.locked && a.surface.unlockCalls == (firstLocks ? a.surface.lockCalls : 0),
        "locks and unlocks do not pair up");
  Check(
      !b.surface.locked && (kindB == kRenderTarget || b.surface.unlockCalls == b.surface.lockCalls),
      "locks and unlocks of the second surface do not pair up");

  const bool present = !noDevice && !noFirst && !noSecond && !noFirstRect && !noSecondRect;
  const bool composable =
      slot < SLOT_COUNT && Composable(present, rectA, shapeA, rectB, shapeSecond, settings.top,
                                      settings.middle, settings.bottom);
  if (!composable) {
    const int32_t expected = slot >= SLOT_COUNT ? RESULT_BAD_CALL : RESULT_REJECTED;
    Check(result == expected, "refusal with the wrong code");
    Check(Equal(a, beforeA), "refused call changed the first surface");
    if (slot < SLOT_COUNT) {
      // The composer's own answer and report for the arguments it rejected.
      ComposeReport report{WAY_IN_PLACE, OPERATION_CLEAR, 1, 0, 0};
      const Rect* firstRect = withRects && noFirstRect ? nullptr : &rectA;
      const Rect* secondRect = withRects && noSecondRect ? nullptr : &rectB;
      Check(ComposeOverUnderReporting(deviceArg, firstArg, firstRect, secondArg, secondRect,
                                      settings.leftOnTop, settings.top, settings.middle,
                                      settings.bottom, &report) == RESULT_REJECTED &&
                report.way == WAY_NONE && report.failedOperation == OPERATION_NONE &&
                report.failedStatus == 0,
            "a rejected frame reported a way or a refusal");
      Check(Equal(a, beforeA), "a rejected frame changed the first surface");
    }
    return;
  }

  // A multisampled eye is never locked. The frame is right, or right but
  // for bands it could not paint; a refused call leaves the first surface
  // as it was unless the runtime refused a copy within it after taking one.
  if (firstMultisampled || secondMultisampled) {
    Check(!firstMultisampled || a.surface.lockCalls == 0, "a multisampled first surface locked");
    Check(!secondMultisampled || b.surface.lockCalls == 0, "a multisampled second surface locked");
    if (uint64_t(uint32_t(rectA.right - rectA.left)) * beforeA.bytesPerPixel == 0) {
      Check(Equal(a, beforeA), "multisampled frame without bytes changed the first surface");
      return;
    }
    const SurfaceImage& secondBefore = oneSurface ? beforeA : beforeB;
    const SurfaceImage paintedA =
        ReferenceOverUnder(beforeA, rectA, secondBefore, rectB, settings, true);
    const SurfaceImage unpaintedA =
        ReferenceOverUnder(beforeA, rectA, secondBefore, rectB, settings, false);
    // A format the fill cannot paint answers as its bottom band does, the
    // image rows composed.
    const bool fillPaints = FillAccepts(shapeA.format) && shapeA.format != 41;
    const bool composedUnpainted = EachRowFromEither(a, paintedA, unpaintedA, shapeA.height);
    if (result == RESULT_BAD_CALL) {
      Check(Equal(a, beforeA) || refusedCopyNumber >= 2 || (!fillPaints && composedUnpainted),
            "a refused multisampled frame changed the first surface");
    } else if (result == RESULT_LOCK_FAILED) {
      Check(composedUnpainted,
            "a multisampled frame with unpainted bands differs from the reference");
    } else {
      Check(result == RESULT_OK, "a composable multisampled frame was rejected");
      Check(Equal(a, paintedA) || (!fillPaints && Equal(a, unpaintedA)),
            "multisampled frame differs from the out-of-place reference");
    }
    return;
  }

  // How the rows can be written. Copies within the surface, where the device
  // takes them all; when the first of them is refused, or both eyes are in
  // overlapping rectangles of one surface, by what the surfaces allow, which
  // always succeeds unless the device refuses temporary surfaces or a
  // format's copies, or the processor cannot move the format's pixels.
  const uint32_t images = frameRows - settings.top - settings.middle - settings.bottom;
  const uint32_t upper = images / 2;
  const uint32_t firstRows = settings.leftOnTop != 0 ? upper : images - upper;
  const uint32_t sameSurfaceCopies = firstRows + (oneSurface ? images - firstRows : 0);
  const bool overlapping = oneSurface && rectA.left < rectB.right && rectB.left < rectA.right &&
                           rectA.top < rectB.bottom && rectB.top < rectA.bottom;
  const bool formatRefused = noA8P8BetweenImages && shapeA.format == 40;
  const bool firstCopyRefused = refuseSameSurfaceCopies || vulkanRuntime ||
                                refusedCopyNumber == 1 || (formatRefused && kindA == kImage);
  // Without a copy within the surface before them, the second image's copies
  // would not show that the runtime is one that takes the in-place calls.
  const bool byKind = overlapping || (firstRows == 0 && !oneSurface) ||
                      (sameSurfaceCopies != 0 && firstCopyRefused);
  const bool alwaysComposes = Movable(shapeA.format) && !refuseTemporarySurfaces &&
                              !refuseTemporaryRenderTargets && !formatRefused;
  enum { kCopied, kMayFail, kBroken } copies = kCopied;
  if (rectA.right == rectA.left || images == 0) {
    copies = kCopied;
  } else if (byKind) {
    copies = alwaysComposes ? kCopied : kMayFail;
  } else if (refusedCopyNumber >= 2 && refusedCopyNumber <= sameSurfaceCopies) {
    copies = kBroken;
  }
  if (copies == kBroken || (copies == kMayFail && result == RESULT_BAD_CALL)) {
    Check(result == RESULT_BAD_CALL, "rows that could not be written did not fail the call");
    return;
  }

  const bool accepted = FillAccepts(shapeA.format);
  // Bands of a render target are cleared by the device, else copied from a
  // black temporary surface, and locked only where neither can be done; on
  // other surfaces they are painted through the lock, else copied.
  const bool renderTarget = kindA == kLockableRenderTarget || kindA == kRenderTarget;
  const bool cleared = renderTarget;
  const bool bandsCopied =
      rectA.right == rectA.left || (shapeA.format != 41 && (cleared || !refuseTemporarySurfaces));
  // A format the fill refuses answers as the bottom band's fill does; any
  // band left unpainted fails the frame, whichever band it is.
  const bool anyBand = settings.top != 0 || settings.middle != 0 || settings.bottom != 0;
  int32_t expected = RESULT_OK;
  if (!accepted) {
    expected = settings.bottom != 0 ? RESULT_BAD_CALL : RESULT_OK;
  } else if (anyBand && !firstLocks && !bandsCopied) {
    expected = RESULT_LOCK_FAILED;
  }
  Check(result == expected, "composition result differs from the bands' status");

  const bool painted = accepted && shapeA.format != 41 && (firstLocks || bandsCopied);
  const uint32_t rowBytes = uint32_t(rectA.right - rectA.left) * beforeA.bytesPerPixel;
  if (rowBytes == 0) {
    Check(Equal(a, beforeA), "frame without bytes changed the first surface");
    return;
  }
  const SurfaceImage expectedA =
      ReferenceOverUnder(beforeA, rectA, oneSurface ? beforeA : beforeB, rectB, settings, painted);
  Check(Equal(a, expectedA), "frame differs from the out-of-place reference");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  ResetRowMapKey();
  for (uint32_t step = 0; step < kMaxSteps && input.remaining_bytes() > 0; ++step) {
    ComposeOnce(input, step);
  }
  return 0;
}
