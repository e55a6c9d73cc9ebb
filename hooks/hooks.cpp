// The exported hooks. Two compose frames, two load a slot's settings, the
// rest answer with constants.
#include "hooks/hooks.h"

#include "compose/compose_report.h"
#include "settings/slot_settings.h"

extern "C" {

// The eight hooks that only report success share this body, and the three
// interlace hooks share the next one: the host keeps their addresses apart
// only by name. Each alias is declared noexcept like its body: GCC for
// Windows sees the bodies cannot throw and wants the aliases to say so too.
int32_t HOOK_CALL ZqkAnswerSuccess() noexcept { return RESULT_OK; }
int32_t HOOK_CALL ZqkAnswerInterlace() noexcept { return RESULT_INTERLACE; }

int32_t HOOK_CALL ZQK_DD8PreDeinitialize() noexcept __attribute__((alias("ZqkAnswerSuccess")));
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
  // The settings store has four entries; a slot past them has no settings.
  if (slot >= SLOT_COUNT) return RESULT_BAD_CALL;
  const SlotSettings settings = GetSlotSettings(slot);
  ComposeReport report;
  return ComposeOverUnderReporting(device, first, firstRect, second, secondRect, settings.leftOnTop,
                                   settings.topBlackLines, settings.midBlackLines,
                                   settings.bottomBlackLines, &report);
}

int32_t HOOK_CALL ZQK_DD8PreDisplay(uintptr_t context, uint32_t slot, PlatformDevice* device,
                                    PlatformSurface* first, PlatformSurface* second) {
  if (slot >= SLOT_COUNT) return RESULT_BAD_CALL;
  if (first == nullptr || second == nullptr) return RESULT_REJECTED;
  SurfaceDesc firstDesc{};
  SurfaceDesc secondDesc{};
  SurfaceGetDesc(first, &firstDesc);
  SurfaceGetDesc(second, &secondDesc);
  // Sizes past INT32_MAX cannot be expressed as a rectangle; clamp so the
  // composer sees a frame too tall or too wide and refuses it.
  const auto extent = [](uint32_t size) {
    return static_cast<int32_t>(size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size);
  };
  const Rect firstRect{0, 0, extent(firstDesc.width), extent(firstDesc.height)};
  const Rect secondRect{0, 0, extent(secondDesc.width), extent(secondDesc.height)};
  return ZQK_DD8PreDisplayRect(context, slot, device, first, &firstRect, second, &secondRect);
}

}  // extern "C"
