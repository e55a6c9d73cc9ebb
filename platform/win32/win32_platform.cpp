// The Windows backend of the platform seam: the host's Direct3D 8 objects,
// called through their method tables, and the registry through advapi32.
#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include "platform/platform.h"

// Seam pointers and records are cast to their Win32 and Direct3D counterparts, not converted field
// by field, so a differing size or constant has to stop the build here. For the records only the
// size is checked: swapping two members of Rect or Point would still compile and pass wrong
// coordinates.
static_assert(sizeof(Rect) == sizeof(RECT), "Rect is laid out as RECT");
static_assert(sizeof(Point) == sizeof(POINT), "Point is laid out as POINT");
static_assert(PLATFORM_D3DERR_INVALIDCALL == static_cast<int32_t>(D3DERR_INVALIDCALL));
static_assert(PLATFORM_ERROR_MORE_DATA == ERROR_MORE_DATA);
static_assert(PLATFORM_ERROR_NO_MORE_ITEMS == ERROR_NO_MORE_ITEMS);
static_assert(PLATFORM_POOL_DEFAULT == D3DPOOL_DEFAULT &&
              PLATFORM_POOL_MANAGED == D3DPOOL_MANAGED &&
              PLATFORM_POOL_SYSTEMMEM == D3DPOOL_SYSTEMMEM);
static_assert(PLATFORM_USAGE_RENDERTARGET == D3DUSAGE_RENDERTARGET);
static_assert(PLATFORM_MULTISAMPLE_NONE == D3DMULTISAMPLE_NONE);
static_assert(PLATFORM_REG_DWORD == REG_DWORD && PLATFORM_REG_SZ == REG_SZ);

// The opaque pointer is the interface pointer itself, so the cast takes no reference and gives
// none up.
static IDirect3DSurface8* AsSurface(PlatformSurface* surface) {
  return reinterpret_cast<IDirect3DSurface8*>(surface);
}

static HKEY AsKey(PlatformKey* key) { return reinterpret_cast<HKEY>(key); }

// The logic never passes a null object; the guards only keep a stray call
// from faulting, answering as the runtime would.
int32_t SurfaceGetDesc(PlatformSurface* surface, SurfaceDesc* desc) {
  if (surface == nullptr || desc == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  // Zeroed first because the fields are copied whatever GetDesc answers: if it fails without
  // writing, the caller gets zeros instead of stack contents. The returned status decides whether
  // they mean anything.
  D3DSURFACE_DESC full{};
  const HRESULT status = AsSurface(surface)->GetDesc(&full);
  desc->format = static_cast<uint32_t>(full.Format);
  desc->width = full.Width;
  desc->height = full.Height;
  desc->pool = static_cast<uint32_t>(full.Pool);
  desc->usage = full.Usage;
  desc->multiSampleType = static_cast<uint32_t>(full.MultiSampleType);
  return static_cast<int32_t>(status);
}

// Both public locks come through here. The null rectangle asks for the whole surface, so `bits` is
// the first pixel of row 0. As in SurfaceGetDesc, the outputs are written on failure too, null and
// 0 if the runtime left them alone. A successful lock has to be paired with SurfaceUnlock.
static int32_t LockWhole(PlatformSurface* surface, LockedRect* locked, DWORD flags) {
  if (surface == nullptr || locked == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  D3DLOCKED_RECT lockedRect{};
  const HRESULT status = AsSurface(surface)->LockRect(&lockedRect, nullptr, flags);
  locked->pitch = lockedRect.Pitch;
  locked->bits = lockedRect.pBits;
  return static_cast<int32_t>(status);
}

int32_t SurfaceLock(PlatformSurface* surface, LockedRect* locked) {
  return LockWhole(surface, locked, 0);
}

int32_t SurfaceLockForReading(PlatformSurface* surface, LockedRect* locked) {
  // The flag promises the runtime that nothing is written through `bits`; a caller that means to
  // change pixels needs SurfaceLock.
  return LockWhole(surface, locked, D3DLOCK_READONLY);
}

int32_t SurfaceUnlock(PlatformSurface* surface) {
  if (surface == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  return static_cast<int32_t>(AsSurface(surface)->UnlockRect());
}

int32_t DeviceCopyRect(PlatformDevice* device, PlatformSurface* source, const Rect* sourceRect,
                       PlatformSurface* destination, const Point* destinationPoint) {
  if (device == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  IDirect3DDevice8* d3dDevice = reinterpret_cast<IDirect3DDevice8*>(device);
  // The rectangle and the point are passed as arrays of one element. CopyRects does not stretch,
  // so the point gives only the top left corner and the size comes from the source: {10, 20, 42,
  // 52} to {0, 0} fills 32 by 32 pixels there. Only the device is checked above; the surfaces go
  // to the runtime as they are.
  return static_cast<int32_t>(d3dDevice->CopyRects(
      AsSurface(source), reinterpret_cast<const RECT*>(sourceRect), 1, AsSurface(destination),
      reinterpret_cast<const POINT*>(destinationPoint)));
}

int32_t DeviceCopySurface(PlatformDevice* device, PlatformSurface* source,
                          PlatformSurface* destination) {
  if (device == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  IDirect3DDevice8* d3dDevice = reinterpret_cast<IDirect3DDevice8*>(device);
  // No rectangles and a count of 0 mean the entire source, placed at the destination's origin.
  return static_cast<int32_t>(
      d3dDevice->CopyRects(AsSurface(source), nullptr, 0, AsSurface(destination), nullptr));
}

// What kind of surface CreateTemporary makes.
enum TemporaryKind { TEMPORARY_IMAGE, TEMPORARY_RENDER_TARGET, TEMPORARY_MULTISAMPLED_TARGET };

// Makes a surface for one call: an image surface in system memory, a
// render target that does not lock, or a lockable render target of
// `multiSampleType` samples. `*surface` is null unless the runtime answers a
// plain success with a surface.
static int32_t CreateTemporary(PlatformDevice* device, uint32_t format, uint32_t width,
                               uint32_t height, TemporaryKind kind, uint32_t multiSampleType,
                               PlatformSurface** surface) {
  if (surface == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (device == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  IDirect3DDevice8* d3dDevice = reinterpret_cast<IDirect3DDevice8*>(device);
  const D3DFORMAT d3dFormat = static_cast<D3DFORMAT>(format);
  IDirect3DSurface8* created = nullptr;
  // Starts as a failure so that a `kind` outside the enumeration, which matches no case, ends in
  // the error path below.
  HRESULT status = D3DERR_INVALIDCALL;
  switch (kind) {
    case TEMPORARY_IMAGE:
      status = d3dDevice->CreateImageSurface(width, height, d3dFormat, &created);
      break;
    case TEMPORARY_RENDER_TARGET:
      status = d3dDevice->CreateRenderTarget(width, height, d3dFormat, D3DMULTISAMPLE_NONE, FALSE,
                                             &created);
      break;
    case TEMPORARY_MULTISAMPLED_TARGET:
      status = d3dDevice->CreateRenderTarget(width, height, d3dFormat,
                                             static_cast<D3DMULTISAMPLE_TYPE>(multiSampleType),
                                             TRUE, &created);
      break;
  }
  // A success without a surface becomes an error, so PLATFORM_D3D_OK guarantees a usable pointer.
  // A surface handed out along with a failure is released here, since the caller sees null and
  // could not do it.
  if (FAILED(status) || created == nullptr) {
    if (created != nullptr) created->Release();
    return FAILED(status) ? static_cast<int32_t>(status) : PLATFORM_D3DERR_INVALIDCALL;
  }
  *surface = reinterpret_cast<PlatformSurface*>(created);
  return PLATFORM_D3D_OK;
}

int32_t DeviceCreateTemporarySurface(PlatformDevice* device, uint32_t format, uint32_t width,
                                     uint32_t height, PlatformSurface** surface) {
  return CreateTemporary(device, format, width, height, TEMPORARY_IMAGE, 0, surface);
}

int32_t DeviceCreateTemporaryRenderTarget(PlatformDevice* device, uint32_t format, uint32_t width,
                                          uint32_t height, PlatformSurface** surface) {
  return CreateTemporary(device, format, width, height, TEMPORARY_RENDER_TARGET, 0, surface);
}

int32_t DeviceCreateTemporaryMultisampledTarget(PlatformDevice* device, uint32_t format,
                                                uint32_t width, uint32_t height,
                                                uint32_t multiSampleType,
                                                PlatformSurface** surface) {
  // Multisampling asked for with 0 or 1 sample is not one.
  if (multiSampleType < 2) {
    // This return bypasses CreateTemporary, which otherwise nulls the output, so it is done here
    // to keep the same promise.
    if (surface != nullptr) *surface = nullptr;
    return PLATFORM_D3DERR_INVALIDCALL;
  }
  return CreateTemporary(device, format, width, height, TEMPORARY_MULTISAMPLED_TARGET,
                         multiSampleType, surface);
}

// Gives up the reference that creation handed to the caller. Null is accepted, so cleanup can run
// whether or not the surface was made.
void TemporarySurfaceRelease(PlatformSurface* surface) {
  if (surface != nullptr) AsSurface(surface)->Release();
}

// Gives the rest of the time slice to another thread ready on this processor, and returns at once
// if there is none. AcquireSpinLock counts on this after 63 pauses, so that a preempted holder can
// run.
void ThreadYield() { SwitchToThread(); }

static_assert(sizeof(Rect) == sizeof(D3DRECT), "Rect is laid out as D3DRECT");

int32_t DeviceClearRenderTargetRects(PlatformDevice* device, PlatformSurface* target,
                                     const Rect* rects, uint32_t count) {
  if (device == nullptr || target == nullptr || (rects == nullptr && count != 0)) {
    return PLATFORM_D3DERR_INVALIDCALL;
  }
  IDirect3DDevice8* d3dDevice = reinterpret_cast<IDirect3DDevice8*>(device);
  IDirect3DSurface8* formerTarget = nullptr;
  HRESULT status = d3dDevice->GetRenderTarget(&formerTarget);
  if (FAILED(status) || formerTarget == nullptr) {
    return FAILED(status) ? static_cast<int32_t>(status) : PLATFORM_D3DERR_INVALIDCALL;
  }
  // A device without a depth-stencil surface answers D3DERR_NOTFOUND: none
  // to set back.
  IDirect3DSurface8* formerDepth = nullptr;
  if (FAILED(d3dDevice->GetDepthStencilSurface(&formerDepth))) formerDepth = nullptr;
  D3DVIEWPORT8 formerViewport{};
  status = d3dDevice->GetViewport(&formerViewport);
  if (SUCCEEDED(status) && formerTarget == AsSurface(target)) {
    // Already what the device draws into (the back buffer, as a rule):
    // cleared where it is, with no other target set and back. A clear
    // reaches only the viewport, so that covers the whole surface for it.
    if (formerDepth != nullptr) formerDepth->Release();
    formerTarget->Release();
    D3DSURFACE_DESC desc{};
    status = AsSurface(target)->GetDesc(&desc);
    if (FAILED(status)) return static_cast<int32_t>(status);
    const D3DVIEWPORT8 whole{
        0, 0, desc.Width, desc.Height, formerViewport.MinZ, formerViewport.MaxZ};
    const bool partial = formerViewport.X != 0 || formerViewport.Y != 0 ||
                         formerViewport.Width != desc.Width || formerViewport.Height != desc.Height;
    if (partial) status = d3dDevice->SetViewport(&whole);
    if (SUCCEEDED(status)) {
      status = d3dDevice->Clear(count, reinterpret_cast<const D3DRECT*>(rects), D3DCLEAR_TARGET, 0,
                                1.0f, 0);
    }
    if (partial) {
      const HRESULT viewportBack = d3dDevice->SetViewport(&formerViewport);
      if (SUCCEEDED(status)) status = viewportBack;
    }
    return static_cast<int32_t>(status);
  }
  if (SUCCEEDED(status)) status = d3dDevice->SetRenderTarget(AsSurface(target), nullptr);
  if (SUCCEEDED(status)) {
    status = d3dDevice->Clear(count, reinterpret_cast<const D3DRECT*>(rects), D3DCLEAR_TARGET, 0,
                              1.0f, 0);
    // Setting a render target also resets the viewport to the whole of it.
    const HRESULT targetBack = d3dDevice->SetRenderTarget(formerTarget, formerDepth);
    const HRESULT viewportBack = d3dDevice->SetViewport(&formerViewport);
    if (SUCCEEDED(status)) status = FAILED(targetBack) ? targetBack : viewportBack;
  }
  if (formerDepth != nullptr) formerDepth->Release();
  formerTarget->Release();
  return static_cast<int32_t>(status);
}

// A predefined key, valid without being opened, so it needs no RegistryCloseKey.
PlatformKey* RegistryLocalMachine() { return reinterpret_cast<PlatformKey*>(HKEY_LOCAL_MACHINE); }

int32_t RegistryOpenKey(PlatformKey* root, const char* path, PlatformKey** key) {
  if (key == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY opened = nullptr;
  // The path is read in the ANSI code page, unlike RegistryReadString, which takes UTF-8. `opened`
  // stays null on failure, and so does `*key`; on success the caller closes it with
  // RegistryCloseKey.
  const LONG status = RegOpenKeyExA(AsKey(root), path, 0, KEY_READ, &opened);
  *key = reinterpret_cast<PlatformKey*>(opened);
  return static_cast<int32_t>(status);
}

// Callers count `index` up from 0 until ERROR_NO_MORE_ITEMS. `*nameSize` goes in as the buffer's
// capacity with room for the terminator and comes back as the length without it, so it must be set
// again before each call: after a 4-letter name it holds 4, too small for another such name.
// `*dataSize` is likewise overwritten, in bytes.
int32_t RegistryEnumValue(PlatformKey* key, uint32_t index, char* name, uint32_t* nameSize,
                          uint32_t* type, uint8_t* data, uint32_t* dataSize) {
  if (nameSize == nullptr) return ERROR_INVALID_PARAMETER;
  // DWORD is unsigned long here, a different type from uint32_t. Optional
  // outputs stay optional, as RegEnumValueA allows.
  DWORD nameLength = *nameSize;
  DWORD valueType = 0;
  DWORD dataLength = dataSize != nullptr ? *dataSize : 0;
  const LONG status = RegEnumValueA(AsKey(key), index, name, &nameLength, nullptr,
                                    type != nullptr ? &valueType : nullptr, data,
                                    dataSize != nullptr ? &dataLength : nullptr);
  *nameSize = nameLength;
  if (type != nullptr) *type = valueType;
  if (dataSize != nullptr) *dataSize = dataLength;
  return static_cast<int32_t>(status);
}

int32_t RegistryCloseKey(PlatformKey* key) { return static_cast<int32_t>(RegCloseKey(AsKey(key))); }
