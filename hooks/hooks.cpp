// The exported hooks. Two compose frames, two load a slot's settings, one
// ends the host's use of the plug-in, the rest answer with constants. With
// the log on, the display hooks also time each frame and tell the log how
// it went; with it off they do exactly what they do without a log.
#include "hooks/hooks.h"

#include "compose/compose_over_under.h"
#include "compose/compose_report.h"
#include "log/frame_log.h"
#include "log/log.h"
#include "settings/slot_settings.h"

namespace {

// The display hooks' work with the log off.
int32_t ComposeSlotFrame(uint32_t slot, PlatformDevice* device, PlatformSurface* first,
                         const Rect* firstRect, PlatformSurface* second, const Rect* secondRect) {
  // The settings store has four entries; a slot past them has no settings.
  if (slot >= SLOT_COUNT) return RESULT_BAD_CALL;
  const SlotSettings settings = GetSlotSettings(slot);
  return ComposeOverUnder(device, first, firstRect, second, secondRect, settings.leftOnTop,
                          settings.topBlackLines, settings.midBlackLines,
                          settings.bottomBlackLines);
}

// Sizes past INT32_MAX cannot be expressed as a rectangle; clamp so the
// composer sees a frame too tall or too wide and refuses it.
Rect WholeSurfaceRect(const SurfaceDesc& desc) {
  const auto extent = [](uint32_t size) {
    return static_cast<int32_t>(size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size);
  };
  return Rect{0, 0, extent(desc.width), extent(desc.height)};
}

// One display call with the log on. `firstDesc` and `secondDesc` are the
// surfaces' descriptions when the hook has them already (null: asked
// here); `refusal` not RESULT_OK is the hook's answer without composing.
// The frame and the answer are those of the call with the log off.
int32_t ComposeSlotFrameLogged(uint32_t slot, PlatformDevice* device, PlatformSurface* first,
                               const Rect* firstRect, PlatformSurface* second,
                               const Rect* secondRect, const SurfaceDesc* firstDesc,
                               const SurfaceDesc* secondDesc, int32_t refusal) {
  LogShapeKey shape{};
  shape.slot = slot;
  shape.hasFirst = first != nullptr;
  shape.hasSecond = second != nullptr;
  if (firstDesc != nullptr) {
    shape.first = *firstDesc;
  } else if (first != nullptr) {
    SurfaceGetDesc(first, &shape.first);
  }
  if (secondDesc != nullptr) {
    shape.second = *secondDesc;
  } else if (second != nullptr) {
    SurfaceGetDesc(second, &shape.second);
  }
  shape.hasFirstRect = firstRect != nullptr;
  shape.hasSecondRect = secondRect != nullptr;
  if (firstRect != nullptr) shape.firstRect = *firstRect;
  if (secondRect != nullptr) shape.secondRect = *secondRect;
  shape.sameSurface = first != nullptr && first == second;
  if (refusal == RESULT_OK && slot >= SLOT_COUNT) refusal = RESULT_BAD_CALL;
  if (refusal == RESULT_OK) shape.settings = GetSlotSettings(slot);

  const LogDeviceRef deviceRef = LogDeviceOfFrame(device);
  shape.device = deviceRef.index;
  LogFrameOutcome outcome{};
  outcome.startClock = ClockMicroseconds();
  if (refusal != RESULT_OK) {
    outcome.answer = refusal;
  } else {
    outcome.answer = ComposeOverUnderReporting(
        device, first, firstRect, second, secondRect, shape.settings.leftOnTop,
        shape.settings.topBlackLines, shape.settings.midBlackLines, shape.settings.bottomBlackLines,
        &outcome.report);
  }
  outcome.endClock = ClockMicroseconds();
  LogDisplayFrame(deviceRef, shape, outcome);
  return outcome.answer;
}

}  // namespace

extern "C" {

// The eight hooks that only report success share this body, and the three
// interlace hooks share the next one: the host keeps their addresses apart
// only by name. Each alias is declared noexcept like its body: GCC for
// Windows sees the bodies cannot throw and wants the aliases to say so too.
int32_t HOOK_CALL ZqkAnswerSuccess() noexcept { return RESULT_OK; }
int32_t HOOK_CALL ZqkAnswerInterlace() noexcept { return RESULT_INTERLACE; }

int32_t HOOK_CALL ZQK_DD8PreStart() noexcept __attribute__((alias("ZqkAnswerSuccess")));
int32_t HOOK_CALL ZQK_DD8PostStart() noexcept __attribute__((alias("ZqkAnswerSuccess")));
int32_t HOOK_CALL ZQK_DD8PostQueue() noexcept __attribute__((alias("ZqkAnswerSuccess")));
int32_t HOOK_CALL ZQK_DD8PostDisplay() noexcept __attribute__((alias("ZqkAnswerSuccess")));
int32_t HOOK_CALL ZQK_DD8PrePause() noexcept __attribute__((alias("ZqkAnswerSuccess")));
int32_t HOOK_CALL ZQK_DD8PostPause() noexcept __attribute__((alias("ZqkAnswerSuccess")));
int32_t HOOK_CALL ZQK_DD8Configure() noexcept __attribute__((alias("ZqkAnswerSuccess")));
int32_t HOOK_CALL ZQK_DD8InterlaceStart() noexcept __attribute__((alias("ZqkAnswerInterlace")));
int32_t HOOK_CALL ZQK_DD8InterlaceStop() noexcept __attribute__((alias("ZqkAnswerInterlace")));
int32_t HOOK_CALL ZQK_DD8InterlaceReversed() noexcept __attribute__((alias("ZqkAnswerInterlace")));

int32_t HOOK_CALL ZQK_DD8PreDeinitialize() noexcept {
  if (LogIsOn()) LogDeinitialize();
  return RESULT_OK;
}

int32_t HOOK_CALL ZQK_DD8PostInitialize(uintptr_t, uint32_t slot, uintptr_t, uintptr_t, uintptr_t) {
  LogApplySwitch();
  if (!LogIsOn()) return LoadSlotSettings(slot);
  SlotReading reading{};
  const int32_t answer = LoadSlotSettingsDescribed(slot, &reading);
  LogSlotLoaded(slot, answer, reading);
  return answer;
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
  if (!LogIsOn()) return ComposeSlotFrame(slot, device, first, firstRect, second, secondRect);
  return ComposeSlotFrameLogged(slot, device, first, firstRect, second, secondRect, nullptr,
                                nullptr, RESULT_OK);
}

int32_t HOOK_CALL ZQK_DD8PreDisplay(uintptr_t, uint32_t slot, PlatformDevice* device,
                                    PlatformSurface* first, PlatformSurface* second) {
  const bool logged = LogIsOn();
  const int32_t refusal = slot >= SLOT_COUNT                      ? RESULT_BAD_CALL
                          : first == nullptr || second == nullptr ? RESULT_REJECTED
                                                                  : RESULT_OK;
  if (refusal != RESULT_OK) {
    if (!logged) return refusal;
    return ComposeSlotFrameLogged(slot, device, first, nullptr, second, nullptr, nullptr, nullptr,
                                  refusal);
  }
  SurfaceDesc firstDesc{};
  SurfaceDesc secondDesc{};
  SurfaceGetDesc(first, &firstDesc);
  SurfaceGetDesc(second, &secondDesc);
  const Rect firstRect = WholeSurfaceRect(firstDesc);
  const Rect secondRect = WholeSurfaceRect(secondDesc);
  if (!logged) return ComposeSlotFrame(slot, device, first, &firstRect, second, &secondRect);
  return ComposeSlotFrameLogged(slot, device, first, &firstRect, second, &secondRect, &firstDesc,
                                &secondDesc, RESULT_OK);
}

}  // extern "C"
