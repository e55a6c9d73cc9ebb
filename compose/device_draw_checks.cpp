/*
 * Answers two yes-or-no questions about a device, probing it only when a small shared table has no
 * answer yet. Each query reads the table under a spin lock, probes with the lock released, then
 * takes the lock again to store the result. The multisample probe sends white pixels through a
 * texture, a draw, a resolve and a readback, and accepts only pixels that come back fully white.
 * Refused runtime calls count as a no, which is remembered like any other answer until the entry
 * is forgotten or replaced.
 */
#include "compose/device_draw_checks.h"

#include "compose/copy_rows_on_cpu.h"
#include "compose/reported_calls.h"
#include "fill/pixel_format.h"
#include "platform/spin_lock.h"

namespace {

// Unknown is 0, so a zeroed table entry starts with nothing answered.
enum DeviceAnswer : uint8_t { ANSWER_UNKNOWN = 0, ANSWER_YES = 1, ANSWER_NO = 2 };

// Answers about one device; a device's address seen again after it was
// destroyed belongs to the same runtime, whose answers they are.
struct DeviceChecks {
  // Null in a cleared entry, so it matches no real device.
  PlatformDevice* device;
  DeviceAnswer reportsStates;
  // One type is remembered per device: an answer for another type replaces this one.
  uint32_t multiSampleType;  // the type `multisampledDraws` answers for, 0 for none yet
  DeviceAnswer multisampledDraws;
};

// A few devices at once; a further one takes the least recently added entry.
constexpr uint32_t kDevicesKept = 8;
// Guards the table and the counter below; held for lookups and stores only, never across a runtime
// call.
SpinLock g_checksLock;
DeviceChecks g_checks[kDevicesKept];
// Counts entries ever added, not entries in use. The ninth addition gets 8 % 8 = 0 and so
// overwrites the first slot. Clearing entries leaves it alone.
uint32_t g_nextEntry;

// The entry of `device`, made when missing. The lock is held.
DeviceChecks* EntryOf(PlatformDevice* device) {
  // The pointer returned is good only while the lock is held, since another thread's insertion may
  // give the slot to a different device. Callers therefore copy the answer out before unlocking.
  for (DeviceChecks& entry : g_checks) {
    if (entry.device == device) return &entry;
  }
  DeviceChecks* entry = &g_checks[g_nextEntry++ % kDevicesKept];
  *entry = DeviceChecks{device, ANSWER_UNKNOWN, 0, ANSWER_UNKNOWN};
  return entry;
}

constexpr uint32_t kCheckWidth = 16;
constexpr uint32_t kCheckHeight = 4;
// Row i reads row i, so the check draws the image unscaled and in order.
constexpr uint32_t kCheckRows[kCheckHeight] = {0, 1, 2, 3};

// The bits of a pixel that carry the picture: all but the X bits.
uint32_t PictureBits(uint32_t format, uint32_t bytesPerPixel) {
  // X bits may read back as anything, so they must not decide the check. The default separates 4
  // bytes and up because shifting a 32-bit value by 32 is undefined; 2 bytes give (1 << 16) - 1 =
  // 0xFFFF.
  switch (format) {
    case FORMAT_X8R8G8B8:
      return 0x00FFFFFFu;
    case FORMAT_X1R5G5B5:
      return 0x7FFFu;
    case FORMAT_X4R4G4B4:
      return 0x0FFFu;
    default:
      return bytesPerPixel >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytesPerPixel)) - 1;
  }
}

// True when every pixel of the locked check surface reads white.
bool AllWhite(const LockedPixels& pixels, uint32_t format, uint32_t bytesPerPixel) {
  const uint32_t bits = PictureBits(format, bytesPerPixel);
  for (uint32_t y = 0; y < kCheckHeight; ++y) {
    const uint8_t* row = pixels.bits + static_cast<ptrdiff_t>(pixels.pitch) * y;
    for (uint32_t x = 0; x < kCheckWidth; ++x) {
      uint32_t value = 0;
      for (uint32_t b = 0; b < bytesPerPixel; ++b) {
        // Bytes are joined lowest first. In X1R5G5B5 both 0x7FFF and 0xFFFF pass as white, while
        // 0x7FFE fails.
        value |= uint32_t{row[x * bytesPerPixel + b]} << (8 * b);
      }
      if ((value & bits) != bits) return false;
    }
  }
  return true;
}

// A system-memory surface of the check's size, every byte 0xFF.
bool MakeWhiteImage(PlatformDevice* device, uint32_t format, uint32_t bytesPerPixel,
                    PlatformSurface** white, ComposeReport* report) {
  // The surface is stored through `white` before the lock is tried, so after a failed lock the
  // caller still has it to release.
  if (ReportedCreateImageSurface(report, device, format, kCheckWidth, kCheckHeight, white) !=
      PLATFORM_D3D_OK) {
    return false;
  }
  LockedPixels pixels{};
  if (!LockPixels(*white, PLATFORM_POOL_SYSTEMMEM, bytesPerPixel, &pixels, report)) return false;
  for (uint32_t y = 0; y < kCheckHeight; ++y) {
    uint8_t* row = pixels.bits + static_cast<ptrdiff_t>(pixels.pitch) * y;
    // Only pixel bytes are written; padding up to the pitch is left as it is.
    for (uint32_t i = 0; i < kCheckWidth * bytesPerPixel; ++i) row[i] = 0xFF;
  }
  ReportedUnlock(report, *white);
  return true;
}

// What the check makes, released together.
struct CheckSurfaces {
  PlatformSurface* white;         // system memory
  PlatformSurface* texture;       // the white texture drawn from
  PlatformSurface* multisampled;  // drawn into
  PlatformSurface* resolved;      // its resolve
  PlatformSurface* readback;      // the resolve in system memory
};

// Takes the white image through each surface in turn and stops at the first refusal. Whatever was
// made by then stays in `made`, which the caller releases on success and failure alike.
bool DrawAndReadBack(PlatformDevice* device, uint32_t format, uint32_t multiSampleType,
                     CheckSurfaces* made, ComposeReport* report) {
  const uint32_t bytesPerPixel = BytesPerPixel(format);
  if (bytesPerPixel == 0 || !MakeWhiteImage(device, format, bytesPerPixel, &made->white, report)) {
    return false;
  }
  const Rect whole{0, 0, int32_t{kCheckWidth}, int32_t{kCheckHeight}};
  // The source stays null here because the texture does not exist yet; the copy below gets it.
  const DrawnImage image{nullptr,    kCheckWidth, kCheckHeight, whole, whole,
                         kCheckRows, 0,           kCheckHeight};
  bool written = false;
  // The clear to black has to come before the draw: samples the draw misses then stay black and
  // darken the resolved pixel. With one sample in four written, an averaging resolve gives about
  // 0x40 a channel instead of 0xFF, and the check fails.
  if (ReportedCreateRenderTargetTexture(report, device, format, kCheckWidth, kCheckHeight,
                                        &made->texture) != PLATFORM_D3D_OK ||
      ReportedCopySurface(report, device, made->white, made->texture) != PLATFORM_D3D_OK ||
      ReportedCreateMultisampledTarget(report, device, format, kCheckWidth, kCheckHeight,
                                       multiSampleType, &made->multisampled) != PLATFORM_D3D_OK ||
      ReportedClear(report, device, made->multisampled, &whole, 1) != PLATFORM_D3D_OK) {
    return false;
  }
  DrawnImage drawn = image;
  drawn.source = made->texture;
  // `written` only satisfies the call; the target is thrown away whatever it holds.
  if (ReportedDrawRowRuns(report, device, made->multisampled, &drawn, 1, nullptr, 0, &written) !=
          PLATFORM_D3D_OK ||
      ReportedCreateRenderTarget(report, device, format, kCheckWidth, kCheckHeight,
                                 &made->resolved) != PLATFORM_D3D_OK ||
      ReportedCopySurface(report, device, made->multisampled, made->resolved) != PLATFORM_D3D_OK ||
      ReportedCreateImageSurface(report, device, format, kCheckWidth, kCheckHeight,
                                 &made->readback) != PLATFORM_D3D_OK ||
      ReportedCopySurface(report, device, made->resolved, made->readback) != PLATFORM_D3D_OK) {
    return false;
  }
  LockedPixels pixels{};
  if (!LockPixelsForReading(made->readback, PLATFORM_POOL_SYSTEMMEM, bytesPerPixel, &pixels,
                            report)) {
    return false;
  }
  const bool white = AllWhite(pixels, format, bytesPerPixel);
  // Unlocked before returning, as the caller releases the surface next.
  ReportedUnlock(report, made->readback);
  return white;
}

bool CheckMultisampledDraw(PlatformDevice* device, uint32_t format, uint32_t multiSampleType,
                           ComposeReport* report) {
  // Starts with all pointers null, so the releases below skip whatever was never made.
  CheckSurfaces made{};
  const bool exact = DrawAndReadBack(device, format, multiSampleType, &made, report);
  ReportedRelease(report, made.white);
  ReportedRelease(report, made.texture);
  ReportedRelease(report, made.multisampled);
  ReportedRelease(report, made.resolved);
  ReportedRelease(report, made.readback);
  return exact;
}

}  // namespace

bool DeviceDrawsWithStatesSetBack(PlatformDevice* device, ComposeReport* report) {
  AcquireSpinLock(&g_checksLock);
  DeviceAnswer answer = EntryOf(device)->reportsStates;
  ReleaseSpinLock(&g_checksLock);
  if (answer != ANSWER_UNKNOWN) return answer == ANSWER_YES;
  answer = ReportedReportsStates(report, device) ? ANSWER_YES : ANSWER_NO;
  AcquireSpinLock(&g_checksLock);
  // Looked up afresh, because the slot found earlier may have been given to another device while
  // the lock was free.
  EntryOf(device)->reportsStates = answer;
  ReleaseSpinLock(&g_checksLock);
  return answer == ANSWER_YES;
}

bool DeviceDrawsIntoMultisampledExactly(PlatformDevice* device, uint32_t format,
                                        uint32_t multiSampleType, ComposeReport* report) {
  AcquireSpinLock(&g_checksLock);
  const DeviceChecks* entry = EntryOf(device);
  // A new entry has type 0 and an unknown answer, so even a query for type 0 runs the check. A
  // stored answer for type 2 says nothing about type 4 and counts as unknown.
  DeviceAnswer answer =
      entry->multiSampleType == multiSampleType ? entry->multisampledDraws : ANSWER_UNKNOWN;
  ReleaseSpinLock(&g_checksLock);
  if (answer != ANSWER_UNKNOWN) return answer == ANSWER_YES;
  // Made outside the lock: two threads meeting a new device may both check.
  answer = CheckMultisampledDraw(device, format, multiSampleType, report) ? ANSWER_YES : ANSWER_NO;
  AcquireSpinLock(&g_checksLock);
  DeviceChecks* kept = EntryOf(device);
  // Type and answer change together under one lock, so no reader pairs the new type with the old
  // answer. The answer about states in the same entry is kept.
  kept->multiSampleType = multiSampleType;
  kept->multisampledDraws = answer;
  ReleaseSpinLock(&g_checksLock);
  return answer == ANSWER_YES;
}

void ForgetDrawChecksOf(PlatformDevice* device) {
  AcquireSpinLock(&g_checksLock);
  // Scans the table itself rather than calling EntryOf, which would add a missing device and
  // perhaps push out another's answers.
  for (DeviceChecks& entry : g_checks) {
    if (entry.device == device) entry = DeviceChecks{};
  }
  ReleaseSpinLock(&g_checksLock);
}

void ForgetDeviceDrawChecks() {
  AcquireSpinLock(&g_checksLock);
  for (DeviceChecks& entry : g_checks) entry = DeviceChecks{};
  ReleaseSpinLock(&g_checksLock);
}
