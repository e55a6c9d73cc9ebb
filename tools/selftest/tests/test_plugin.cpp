// A stand-in for the plug-in, for the self-test's own tests only: the
// sixteen hooks on top of the project's composer, with one flaw chosen at
// build time. ZQK_TEST_PLUGIN_SWAPPED_EYES puts each eye in the other's half;
// ZQK_TEST_PLUGIN_FAULTS writes through a null pointer in ZQK_DD8PreDisplay;
// with neither, the hooks behave as the plug-in's (the module-definition
// file then decides which of them are exported).
#include "compose/compose_over_under.h"
#include "hooks/hooks.h"
#include "settings/slot_settings.h"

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
