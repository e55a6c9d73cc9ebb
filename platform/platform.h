// The seam between the plug-in's logic and the platform it runs on.
//
// Everything above this folder talks to surfaces, the device and the registry
// only through these functions. One backend implements them per platform and
// is picked at build time: platform/win32 forwards to Direct3D 8 and advapi32,
// platform/software is a self-contained stand-in used by the native build.
//
// The handle types are opaque here. On Windows they are the host's
// IDirect3DSurface8, IDirect3DDevice8 and HKEY; the plug-in keeps no
// reference to them past a call (DeviceClearRenderTargetRects drops the
// ones it takes before it returns).
#pragma once

#include <cstdint>

#include "platform/types.h"

struct PlatformSurface;
struct PlatformDevice;
struct PlatformKey;

// Direct3D 8 statuses the logic compares against.
constexpr int32_t PLATFORM_D3D_OK = 0;
constexpr int32_t PLATFORM_D3DERR_INVALIDCALL = static_cast<int32_t>(0x8876086Cu);

// Win32 registry statuses (the values advapi32 returns).
constexpr int32_t PLATFORM_ERROR_SUCCESS = 0;
constexpr int32_t PLATFORM_ERROR_FILE_NOT_FOUND = 2;
constexpr int32_t PLATFORM_ERROR_MORE_DATA = 234;
constexpr int32_t PLATFORM_ERROR_NO_MORE_ITEMS = 259;

// Win32 registry value types.
constexpr uint32_t PLATFORM_REG_NONE = 0;
constexpr uint32_t PLATFORM_REG_SZ = 1;
constexpr uint32_t PLATFORM_REG_BINARY = 3;
constexpr uint32_t PLATFORM_REG_DWORD = 4;

// Fills format, width, height, pool, usage and multisample type. Returns the runtime's
// status; callers rely only on the description.
int32_t SurfaceGetDesc(PlatformSurface* surface, SurfaceDesc* desc);

// Locks the whole surface for writing (no rectangle, flags 0). Status 0 means
// the lock holds and `locked` gives access to every pixel.
int32_t SurfaceLock(PlatformSurface* surface, LockedRect* locked);

// Locks the whole surface for reading only (no rectangle,
// D3DLOCK_READONLY), on the terms of SurfaceLock: the runtime then has
// nothing to write back when the lock ends.
int32_t SurfaceLockForReading(PlatformSurface* surface, LockedRect* locked);

// Ends a lock taken with SurfaceLock or SurfaceLockForReading.
int32_t SurfaceUnlock(PlatformSurface* surface);

// Copies one rectangle of `source` to `destination` at `destinationPoint`
// (IDirect3DDevice8::CopyRects with one rectangle); the copy is complete when
// the call returns. The reference runtime forbids the same surface as source
// and destination, and runtimes that keep its rules refuse such a call with
// D3DERR_INVALIDCALL; some let it through. Callers examine the status.
int32_t DeviceCopyRect(PlatformDevice* device, PlatformSurface* source, const Rect* sourceRect,
                       PlatformSurface* destination, const Point* destinationPoint);

// Copies all of `source` to the same place in `destination`, a different
// surface of the same size and format (CopyRects without rectangles: the
// one way every runtime reads a default-pool surface back into system
// memory without touching anything else of the destination).
int32_t DeviceCopySurface(PlatformDevice* device, PlatformSurface* source,
                          PlatformSurface* destination);

// Creates an image surface of `width` x `height` in `format` on the device
// (IDirect3DDevice8::CreateImageSurface), for use within one call. Status 0
// means `*surface` holds it, and TemporarySurfaceRelease must end it before
// the call returns; otherwise `*surface` is null.
int32_t DeviceCreateTemporarySurface(PlatformDevice* device, uint32_t format, uint32_t width,
                                     uint32_t height, PlatformSurface** surface);

// Creates a render target of `width` x `height` in `format` in the device's
// own memory (IDirect3DDevice8::CreateRenderTarget, no multisampling, not
// lockable), for use within one call, on the terms of
// DeviceCreateTemporarySurface. Copies between it and other default-pool
// surfaces stay on the device.
int32_t DeviceCreateTemporaryRenderTarget(PlatformDevice* device, uint32_t format, uint32_t width,
                                          uint32_t height, PlatformSurface** surface);

// Creates a lockable render target of `width` x `height` in `format` with
// `multiSampleType` samples a pixel (IDirect3DDevice8::CreateRenderTarget,
// lockable), for use within one call, on the terms of
// DeviceCreateTemporarySurface. It is never written under a lock: it is
// made lockable because a copy from a plain render target reaches such a
// target on every runtime, where one into a multisampled target made not
// lockable writes nothing on some.
int32_t DeviceCreateTemporaryMultisampledTarget(PlatformDevice* device, uint32_t format,
                                                uint32_t width, uint32_t height,
                                                uint32_t multiSampleType,
                                                PlatformSurface** surface);

// Releases a surface made by DeviceCreateTemporarySurface,
// DeviceCreateTemporaryRenderTarget or DeviceCreateTemporaryMultisampledTarget.
void TemporarySurfaceRelease(PlatformSurface* surface);

// Gives the rest of this thread's time slice to another thread that is ready
// to run (SwitchToThread); returns at once when there is none.
void ThreadYield();

// Paints `count` rectangles of `target`, a render target, black with the
// device: IDirect3DDevice8::Clear of the target alone (colour 0), with
// `target` set as the device's render target and no depth-stencil surface
// for the call. Before it returns, the device's render target,
// depth-stencil surface and viewport are set back as they were, and the
// references it took on them are dropped. Returns 0 when the rectangles
// were cleared and everything set back, else the first refusal's status
// (having painted nothing when it came before the clear).
int32_t DeviceClearRenderTargetRects(PlatformDevice* device, PlatformSurface* target,
                                     const Rect* rects, uint32_t count);

// HKEY_LOCAL_MACHINE.
PlatformKey* RegistryLocalMachine();

// RegOpenKeyExA(root, path, 0, KEY_READ, key). Returns a Win32 status.
int32_t RegistryOpenKey(PlatformKey* root, const char* path, PlatformKey** key);

// RegEnumValueA(key, index, name, nameSize, nullptr, type, data, dataSize).
// `nameSize` is the name buffer's size in characters on entry and the name's
// length without its terminator on success; `dataSize` is the data buffer's
// size in bytes on entry and the data's length on success. Returns a Win32
// status: ERROR_MORE_DATA when the name with its terminator or the data does
// not fit, ERROR_NO_MORE_ITEMS past the last value.
int32_t RegistryEnumValue(PlatformKey* key, uint32_t index, char* name, uint32_t* nameSize,
                          uint32_t* type, uint8_t* data, uint32_t* dataSize);

// RegCloseKey.
int32_t RegistryCloseKey(PlatformKey* key);
