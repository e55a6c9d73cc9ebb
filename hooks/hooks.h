// The sixteen hooks the host driver calls. Every hook is cdecl: the caller
// removes the arguments, so a hook may be passed more arguments than it reads.
// Arguments the host passes but the plug-in ignores are declared as uintptr_t
// (32 bits on the target).
#pragma once

#include <cstdint>

#include "platform/platform.h"

#if defined(_WIN32)
#define HOOK_CALL __cdecl
#else
#define HOOK_CALL
#endif

extern "C" {

int32_t HOOK_CALL ZQK_DD8PostInitialize(uintptr_t context, uint32_t slot, uintptr_t a3,
                                        uintptr_t a4, uintptr_t a5);
int32_t HOOK_CALL ZQK_DD8PreDeinitialize() noexcept;
int32_t HOOK_CALL ZQK_DD8PreStart() noexcept;
int32_t HOOK_CALL ZQK_DD8PostStart() noexcept;
int32_t HOOK_CALL ZQK_DD8PreQueue(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                  uintptr_t a5, uintptr_t a6, uintptr_t a7, uint32_t* cleared);
int32_t HOOK_CALL ZQK_DD8PostQueue() noexcept;
int32_t HOOK_CALL ZQK_DD8PreDisplay(uintptr_t context, uint32_t slot, PlatformDevice* device,
                                    PlatformSurface* first, PlatformSurface* second);
int32_t HOOK_CALL ZQK_DD8PostDisplay() noexcept;
int32_t HOOK_CALL ZQK_DD8PrePause() noexcept;
int32_t HOOK_CALL ZQK_DD8PostPause() noexcept;
int32_t HOOK_CALL ZQK_DD8Configure() noexcept;
int32_t HOOK_CALL ZQK_DD8InterlaceStart() noexcept;
int32_t HOOK_CALL ZQK_DD8InterlaceStop() noexcept;
int32_t HOOK_CALL ZQK_DD8InterlaceReversed() noexcept;
int32_t HOOK_CALL ZQK_DD8PreDisplayRect(uintptr_t context, uint32_t slot, PlatformDevice* device,
                                        PlatformSurface* first, const Rect* firstRect,
                                        PlatformSurface* second, const Rect* secondRect);
int32_t HOOK_CALL ZQK_DD8PostInitializeEx(uintptr_t context, uint32_t slot, uintptr_t a3,
                                          uintptr_t a4, uintptr_t a5);
}
