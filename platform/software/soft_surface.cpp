// Software surfaces and the software device's rectangle copy.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "platform/software/software_host.h"

uint32_t SoftBytesPerPixel(uint32_t format) {
  switch (format) {
    case 20:  // R8G8B8
      return 3;
    case 21:  // A8R8G8B8
    case 22:  // X8R8G8B8
    case 31:  // A2B10G10R10
    case 34:  // G16R16
    case 62:  // X8L8V8U8
    case 63:  // Q8W8V8U8
    case 64:  // V16U16
    case 65:  // W11V11U10
    case 67:  // A2W10V10U10
    case 71:  // D32
    case 75:  // D24S8
    case 77:  // D24X8
    case 79:  // D24X4S4
      return 4;
    case 23:  // R5G6B5
    case 24:  // X1R5G5B5
    case 25:  // A1R5G5B5
    case 26:  // A4R4G4B4
    case 29:  // A8R3G3B2
    case 30:  // X4R4G4B4
    case 40:  // A8P8
    case 51:  // A8L8
    case 60:  // V8U8
    case 61:  // L6V5U5
    case 70:  // D16_LOCKABLE
    case 73:  // D15S1
    case 80:  // D16
      return 2;
    case 27:  // R3G3B2
    case 28:  // A8
    case 41:  // P8
    case 50:  // L8
    case 52:  // A4L4
      return 1;
    default:
      return 0;
  }
}

PlatformSurface* SoftSurfaceCreate(uint32_t format, uint32_t width, uint32_t height,
                                   int32_t pitch) {
  const uint32_t bytesPerPixel = SoftBytesPerPixel(format);
  if (bytesPerPixel == 0 || width == 0 || height == 0) return nullptr;
  const uint64_t rowBytes = uint64_t{width} * bytesPerPixel;
  if (pitch == 0) pitch = static_cast<int32_t>(rowBytes > 0x7FFFFFFF ? 0 : rowBytes);
  if (pitch <= 0 || uint64_t(pitch) < rowBytes) return nullptr;

  // The first page holds the record. The pixels run from the first pixel to
  // the last row's last pixel, placed so that they end exactly where a guard
  // page begins.
  const uint64_t used = uint64_t(pitch) * (height - 1) + rowBytes;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  if (used > (uint64_t{1} << 34)) return nullptr;
  static_assert(sizeof(PlatformSurface) <= 4096);
  const size_t dataPages = (static_cast<size_t>(used) + page - 1) / page;
  const size_t mappingSize = (1 + dataPages + 1) * page;
  void* mapping =
      mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  uint8_t* guard = static_cast<uint8_t*>(mapping) + (1 + dataPages) * page;
  mprotect(guard, page, PROT_NONE);

  PlatformSurface* surface = new (mapping) PlatformSurface{};
  surface->format = format;
  surface->width = width;
  surface->height = height;
  surface->pitch = pitch;
  surface->bits = guard - used;
  surface->mapping = mapping;
  surface->mappingSize = mappingSize;
  return surface;
}

void SoftSurfaceSetKind(PlatformSurface* surface, uint32_t pool, uint32_t usage, bool locks) {
  surface->pool = pool;
  surface->usage = usage;
  surface->lockRefusal = locks ? 0 : PLATFORM_D3DERR_INVALIDCALL;
}

void SoftSurfaceSetMultisample(PlatformSurface* surface, uint32_t multiSampleType,
                               bool madeLockable, bool lockWritesPartly) {
  surface->multiSampleType = multiSampleType;
  surface->madeLockable = madeLockable;
  surface->lockWritesPartly = lockWritesPartly;
}

// Ends the record of the pixels a lock that writes partly began with.
static void DropLockShadow(PlatformSurface* surface) {
  if (surface->lockShadow != nullptr) munmap(surface->lockShadow, surface->lockShadowSize);
  surface->lockShadow = nullptr;
  surface->lockShadowSize = 0;
}

void SoftSurfaceDestroy(PlatformSurface* surface) {
  if (surface == nullptr || surface->mapping == nullptr) return;
  DropLockShadow(surface);
  munmap(surface->mapping, surface->mappingSize);
}

uint8_t* SoftSurfaceRow(PlatformSurface* surface, uint32_t y) {
  return surface->bits + static_cast<ptrdiff_t>(surface->pitch) * y;
}

size_t SoftSurfaceByteSize(const PlatformSurface* surface) {
  if (surface->height == 0) return 0;
  return static_cast<size_t>(surface->pitch) * (surface->height - 1) +
         size_t{surface->width} * SoftBytesPerPixel(surface->format);
}

int32_t SurfaceGetDesc(PlatformSurface* surface, SurfaceDesc* desc) {
  if (surface == nullptr || desc == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  desc->format = surface->format;
  desc->width = surface->width;
  desc->height = surface->height;
  desc->pool = surface->pool;
  desc->usage = surface->usage;
  desc->multiSampleType = surface->multiSampleType;
  return PLATFORM_D3D_OK;
}

// What the device wrote into a default-pool surface is known to the
// processor only once the device has finished it.
static void NoteDeviceWrite(PlatformSurface* surface, PlatformDevice* device) {
  if (surface->pool == PLATFORM_POOL_DEFAULT) surface->writtenBy = device;
}

void SoftSurfaceMarkDrawn(PlatformSurface* surface, PlatformDevice* device) {
  NoteDeviceWrite(surface, device);
}

int32_t SurfaceLock(PlatformSurface* surface, LockedRect* locked) {
  if (surface == nullptr || locked == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  ++surface->lockCalls;
  if (surface->lockRefusal != 0) return surface->lockRefusal;
  if (surface->lockCalls == surface->refuseLockNumber) return PLATFORM_D3DERR_INVALIDCALL;
  if (surface->locked) return PLATFORM_D3DERR_INVALIDCALL;
  if (surface->lockWritesPartly) {
    // Kept apart from the heap, as the rest of the surface is.
    const size_t size = SoftSurfaceByteSize(surface);
    void* shadow = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (shadow == MAP_FAILED) return PLATFORM_D3DERR_INVALIDCALL;
    std::memcpy(shadow, surface->bits, size);
    surface->lockShadow = shadow;
    surface->lockShadowSize = size;
  }
  // The lock the runtime grants returns once the device has finished.
  if (surface->writtenBy != nullptr) {
    ++surface->writtenBy->lockWaits;
    ++surface->deviceWaits;
    surface->writtenBy = nullptr;
  }
  surface->locked = true;
  locked->pitch = surface->pitch;
  locked->bits = surface->bits;
  return PLATFORM_D3D_OK;
}

int32_t SurfaceLockForReading(PlatformSurface* surface, LockedRect* locked) {
  if (surface != nullptr) ++surface->readOnlyLockCalls;
  return SurfaceLock(surface, locked);
}

int32_t SurfaceUnlock(PlatformSurface* surface) {
  if (surface == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  ++surface->unlockCalls;
  if (!surface->locked) return PLATFORM_D3DERR_INVALIDCALL;
  surface->locked = false;
  if (surface->lockShadow != nullptr) {
    // Only pixels whose column is a multiple of 4 keep what the lock wrote.
    const uint32_t bytesPerPixel = SoftBytesPerPixel(surface->format);
    const auto* before = static_cast<const uint8_t*>(surface->lockShadow);
    for (uint32_t y = 0; y < surface->height; ++y) {
      const size_t row = size_t(surface->pitch) * y;
      for (uint32_t x = 0; x < surface->width; ++x) {
        if (x % 4 == 0) continue;
        const size_t at = row + size_t{x} * bytesPerPixel;
        std::memcpy(surface->bits + at, before + at, bytesPerPixel);
      }
    }
    DropLockShadow(surface);
  }
  return PLATFORM_D3D_OK;
}

// Copies one row. Rows of a frame are written once and not read back soon:
// when the frame is too large for the cache, long rows that do not overlap
// their source go straight to memory with streaming stores, as a copy engine
// would, instead of first reading every destination line into the cache.
// When the frame fits in the cache, plain stores keep it there, and are faster.
static constexpr size_t kStreamingRowBytes = 4096;
static constexpr size_t kFallbackCacheBytes = size_t{8} << 20;

// The last-level cache's size as the kernel reports it ("32768K"), which is
// also right in virtual machines whose CPUID answers are not.
static size_t LastLevelCacheBytes() {
  static const char* const kPaths[] = {"/sys/devices/system/cpu/cpu0/cache/index3/size",
                                       "/sys/devices/system/cpu/cpu0/cache/index2/size"};
  for (const char* path : kPaths) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) continue;
    unsigned long long size = 0;
    char unit = 0;
    const int read = std::fscanf(file, "%llu%c", &size, &unit);
    std::fclose(file);
    if (read < 1 || size == 0) continue;
    if (read == 2 && (unit == 'K' || unit == 'k')) size <<= 10;
    if (read == 2 && (unit == 'M' || unit == 'm')) size <<= 20;
    return static_cast<size_t>(size);
  }
  const long size = sysconf(_SC_LEVEL3_CACHE_SIZE);
  return size > 0 ? static_cast<size_t>(size) : kFallbackCacheBytes;
}

static size_t StreamingSurfaceBytes(const PlatformDevice* device) {
  if (device->streamingSurfaceBytes != 0) return device->streamingSurfaceBytes;
  static const size_t fromCache = LastLevelCacheBytes() / 2;
  return fromCache;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// 32-byte streaming stores: 16-byte ones copied a 4K frame's rows slower
// than plain stores on machines measured.
__attribute__((target("avx2"))) static void CopyRowStreaming(uint8_t* to, const uint8_t* from,
                                                             size_t bytes) {
  size_t done = (32 - reinterpret_cast<uintptr_t>(to) % 32) % 32;
  std::memcpy(to, from, done);
  for (; done + 128 <= bytes; done += 128) {
    const auto* source = reinterpret_cast<const __m256i*>(from + done);
    auto* destination = reinterpret_cast<__m256i*>(to + done);
    const __m256i a = _mm256_loadu_si256(source);
    const __m256i b = _mm256_loadu_si256(source + 1);
    const __m256i c = _mm256_loadu_si256(source + 2);
    const __m256i d = _mm256_loadu_si256(source + 3);
    _mm256_stream_si256(destination, a);
    _mm256_stream_si256(destination + 1, b);
    _mm256_stream_si256(destination + 2, c);
    _mm256_stream_si256(destination + 3, d);
  }
  std::memcpy(to + done, from + done, bytes - done);
}

static bool HasStreamingStores() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

// Streaming stores are weakly ordered: finished once a copy's rows are
// written, before the call returns.
static void FinishStreamingStores() { _mm_sfence(); }
#else
static void CopyRowStreaming(uint8_t* to, const uint8_t* from, size_t bytes) {
  std::memmove(to, from, bytes);
}

static bool HasStreamingStores() { return false; }

static void FinishStreamingStores() {}
#endif

// Copies one row, with streaming stores when `streaming` and the row is
// long and apart from its source; answers whether it streamed.
static bool CopyRowBytes(uint8_t* to, const uint8_t* from, size_t bytes, bool streaming) {
  const bool apart = to + bytes <= from || from + bytes <= to;
  if (streaming && apart && bytes >= kStreamingRowBytes) {
    CopyRowStreaming(to, from, bytes);
    return true;
  }
  std::memmove(to, from, bytes);
  return false;
}

// True when the rectangle is non-empty and lies wholly inside the surface.
static bool RectInside(const PlatformSurface* surface, int64_t left, int64_t top, int64_t right,
                       int64_t bottom) {
  return left >= 0 && top >= 0 && left < right && top < bottom && right <= surface->width &&
         bottom <= surface->height;
}

// Counts a copy within one surface and tells whether the device's switches
// refuse it.
static bool RefusesSameSurfaceCopy(PlatformDevice* device, const PlatformSurface* source,
                                   const PlatformSurface* destination) {
  if (source == nullptr || source != destination) return false;
  ++device->sameSurfaceCopies;
  return device->refuseSameSurfaceCopies ||
         device->sameSurfaceCopies == device->refuseSameSurfaceCopyNumber;
}

// True when rectangle `r` of `source` placed at `to` lies inside `destination`.
static bool RectCopyFits(const PlatformSurface* source, const Rect& r,
                         const PlatformSurface* destination, const Point& to) {
  const int64_t width = int64_t{r.right} - r.left;
  const int64_t height = int64_t{r.bottom} - r.top;
  return RectInside(source, r.left, r.top, r.right, r.bottom) &&
         RectInside(destination, to.x, to.y, to.x + width, to.y + height);
}

static void CopyOneRect(PlatformDevice* device, PlatformSurface* source, const Rect& r,
                        PlatformSurface* destination, const Point& to) {
  const int64_t width = int64_t{r.right} - r.left;
  const int64_t height = int64_t{r.bottom} - r.top;
  const uint32_t bytesPerPixel = SoftBytesPerPixel(source->format);
  const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
  // Rows of the same surface may overlap; copy in the order that reads each
  // source row before it is overwritten.
  const bool upward = source == destination && to.y > r.top;
  const bool streaming =
      SoftSurfaceByteSize(destination) > StreamingSurfaceBytes(device) && HasStreamingStores();
  bool streamed = false;
  for (int64_t i = 0; i < height; ++i) {
    const int64_t row = upward ? height - 1 - i : i;
    const uint8_t* from = SoftSurfaceRow(source, static_cast<uint32_t>(r.top + row)) +
                          static_cast<size_t>(r.left) * bytesPerPixel;
    uint8_t* into = SoftSurfaceRow(destination, static_cast<uint32_t>(to.y + row)) +
                    static_cast<size_t>(to.x) * bytesPerPixel;
    streamed |= CopyRowBytes(into, from, rowBytes, streaming);
  }
  if (streamed) FinishStreamingStores();
}

// True for a copy out of the device's memory into system memory.
static bool IsReadback(const PlatformSurface* source, const PlatformSurface* destination) {
  return source->pool == PLATFORM_POOL_DEFAULT && destination->pool != PLATFORM_POOL_DEFAULT;
}

// Whether the device's switches refuse a copy between these two surfaces.
static bool RefusesPools(const PlatformDevice* device, const PlatformSurface* source,
                         const PlatformSurface* destination) {
  if (device->refuseManagedToDefaultCopies && source->pool == PLATFORM_POOL_MANAGED &&
      destination->pool == PLATFORM_POOL_DEFAULT) {
    return true;
  }
  return device->refuseSystemMemoryCopiesOfFormat != 0 &&
         source->format == device->refuseSystemMemoryCopiesOfFormat &&
         source->pool == PLATFORM_POOL_SYSTEMMEM && destination->pool == PLATFORM_POOL_SYSTEMMEM;
}

// What the device's switches make of a copy from `source` into
// `destination` for their multisample types.
static SoftCopyOutcome MultisampledCopyOutcome(const PlatformDevice* device,
                                               const PlatformSurface* source,
                                               const PlatformSurface* destination) {
  if (destination->multiSampleType == PLATFORM_MULTISAMPLE_NONE) return SOFT_COPY_RIGHT;
  if (source->multiSampleType != PLATFORM_MULTISAMPLE_NONE) {
    if (source->multiSampleType != destination->multiSampleType) return SOFT_COPY_REFUSED;
    if (source == destination && device->refuseCopiesWithinMultisampled) return SOFT_COPY_REFUSED;
    return SOFT_COPY_RIGHT;
  }
  if (source->pool != PLATFORM_POOL_DEFAULT) return device->systemMemoryIntoMultisampled;
  if (source->textureLevel) return SOFT_COPY_RIGHT;
  return destination->madeLockable ? SOFT_COPY_RIGHT : device->plainIntoMultisampled;
}

// Counts what a copy of `rows` rows out of `source` costs a real device.
static void CountMultisampledCopy(PlatformDevice* device, const PlatformSurface* source,
                                  const PlatformSurface* destination, int64_t rows) {
  if (source->multiSampleType == PLATFORM_MULTISAMPLE_NONE) return;
  ++device->copiesOutOfMultisampled;
  if (destination->multiSampleType == PLATFORM_MULTISAMPLE_NONE) ++device->multisampledResolves;
  if (rows == 1 && source->height > 1) ++device->multisampledRowCopies;
}

// Black pixels in every row of the surface; row padding is left alone.
static void ClearPixels(PlatformSurface* surface) {
  const size_t rowBytes = size_t{surface->width} * SoftBytesPerPixel(surface->format);
  for (uint32_t y = 0; y < surface->height; ++y)
    std::memset(SoftSurfaceRow(surface, y), 0, rowBytes);
}

int32_t DeviceCopyRect(PlatformDevice* device, PlatformSurface* source, const Rect* sourceRect,
                       PlatformSurface* destination, const Point* destinationPoint) {
  if (device == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  ++device->copyCalls;
  const bool usable = device->copyCalls != device->refuseCopyNumber && source != nullptr &&
                      destination != nullptr && sourceRect != nullptr &&
                      destinationPoint != nullptr && source->format == destination->format &&
                      !source->locked && !destination->locked &&
                      !RefusesSameSurfaceCopy(device, source, destination) &&
                      !RefusesPools(device, source, destination) &&
                      RectCopyFits(source, *sourceRect, destination, *destinationPoint);
  const SoftCopyOutcome outcome =
      usable ? MultisampledCopyOutcome(device, source, destination) : SOFT_COPY_REFUSED;
  if (outcome == SOFT_COPY_REFUSED) {
    ++device->refusedCopies;
    return PLATFORM_D3DERR_INVALIDCALL;
  }
  CountMultisampledCopy(device, source, destination, int64_t{sourceRect->bottom} - sourceRect->top);
  if (outcome == SOFT_COPY_NOTHING_WRITTEN) return PLATFORM_D3D_OK;
  NoteDeviceWrite(destination, device);
  if (IsReadback(source, destination)) {
    ++device->defaultPoolReadbacks;
    const bool multisampled = source->multiSampleType != PLATFORM_MULTISAMPLE_NONE;
    if (device->readbackOverwritesDestination ||
        (multisampled && device->multisampledReadbackOverwritesDestination)) {
      ClearPixels(destination);
    }
  }
  CopyOneRect(device, source, *sourceRect, destination, *destinationPoint);
  return PLATFORM_D3D_OK;
}

int32_t DeviceCopySurface(PlatformDevice* device, PlatformSurface* source,
                          PlatformSurface* destination) {
  if (device == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  ++device->copyCalls;
  const bool usable =
      device->copyCalls != device->refuseCopyNumber && source != nullptr &&
      destination != nullptr && source != destination && source->format == destination->format &&
      source->width == destination->width && source->height == destination->height &&
      !source->locked && !destination->locked && !RefusesPools(device, source, destination);
  const SoftCopyOutcome outcome =
      usable ? MultisampledCopyOutcome(device, source, destination) : SOFT_COPY_REFUSED;
  if (outcome == SOFT_COPY_REFUSED) {
    ++device->refusedCopies;
    return PLATFORM_D3DERR_INVALIDCALL;
  }
  CountMultisampledCopy(device, source, destination, source->height);
  if (outcome == SOFT_COPY_NOTHING_WRITTEN) return PLATFORM_D3D_OK;
  NoteDeviceWrite(destination, device);
  if (IsReadback(source, destination)) ++device->defaultPoolReadbacks;
  const Rect whole{0, 0, static_cast<int32_t>(source->width), static_cast<int32_t>(source->height)};
  CopyOneRect(device, source, whole, destination, Point{0, 0});
  return PLATFORM_D3D_OK;
}

int32_t DeviceClearRenderTargetRects(PlatformDevice* device, PlatformSurface* target,
                                     const Rect* rects, uint32_t count) {
  if (device == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  ++device->clearCalls;
  // Only a render target can be set as one; a locked surface is not drawn to.
  const bool usable = !device->refuseClears && target != nullptr &&
                      (rects != nullptr || count == 0) &&
                      (target->usage & PLATFORM_USAGE_RENDERTARGET) != 0 &&
                      target->pool == PLATFORM_POOL_DEFAULT && !target->locked;
  if (!usable) return PLATFORM_D3DERR_INVALIDCALL;
  PlatformSurface* const formerTarget = device->renderTarget;
  PlatformSurface* const formerDepth = device->depthStencil;
  const SoftViewport formerViewport = device->viewport;
  NoteDeviceWrite(target, device);
  device->renderTarget = target;
  device->depthStencil = nullptr;
  device->viewport = SoftViewport{0, 0, target->width, target->height, 0.0f, 1.0f};
  // Each rectangle clipped to the viewport, as the runtime clears.
  const size_t bytesPerPixel = SoftBytesPerPixel(target->format);
  for (uint32_t i = 0; i < count; ++i) {
    const Rect& r = rects[i];
    const int64_t left = r.left < 0 ? 0 : r.left;
    const int64_t top = r.top < 0 ? 0 : r.top;
    const int64_t right = r.right > int64_t{target->width} ? int64_t{target->width} : r.right;
    const int64_t bottom = r.bottom > int64_t{target->height} ? int64_t{target->height} : r.bottom;
    for (int64_t y = top; y < bottom && left < right; ++y) {
      std::memset(SoftSurfaceRow(target, static_cast<uint32_t>(y)) + left * bytesPerPixel, 0,
                  static_cast<size_t>(right - left) * bytesPerPixel);
    }
  }
  device->renderTarget = formerTarget;
  device->depthStencil = formerDepth;
  device->viewport = formerViewport;
  return PLATFORM_D3D_OK;
}

// A surface made for one call, of the kind `pool`, `usage` and `locks`
// name; refused while the device's switch `refusal` is on or when `offered`
// is false, else counted in its `created` and in the surfaces alive.
static int32_t CreateTemporary(PlatformDevice* device, bool PlatformDevice::*refusal,
                               uint32_t PlatformDevice::*created, uint32_t format, uint32_t width,
                               uint32_t height, uint32_t pool, uint32_t usage, bool locks,
                               PlatformSurface** surface, bool offered = true) {
  if (surface == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (device == nullptr || device->*refusal || !offered) return PLATFORM_D3DERR_INVALIDCALL;
  PlatformSurface* made = SoftSurfaceCreate(format, width, height);
  if (made == nullptr) return PLATFORM_D3DERR_INVALIDCALL;
  SoftSurfaceSetKind(made, pool, usage, locks);
  made->temporaryOf = device;
  ++(device->*created);
  ++device->temporarySurfacesAlive;
  *surface = made;
  return PLATFORM_D3D_OK;
}

int32_t DeviceCreateTemporarySurface(PlatformDevice* device, uint32_t format, uint32_t width,
                                     uint32_t height, PlatformSurface** surface) {
  return CreateTemporary(device, &PlatformDevice::refuseTemporarySurfaces,
                         &PlatformDevice::temporarySurfacesCreated, format, width, height,
                         PLATFORM_POOL_SYSTEMMEM, 0, true, surface);
}

int32_t DeviceCreateTemporaryRenderTarget(PlatformDevice* device, uint32_t format, uint32_t width,
                                          uint32_t height, PlatformSurface** surface) {
  // Not lockable, as the plug-in asks.
  return CreateTemporary(device, &PlatformDevice::refuseTemporaryRenderTargets,
                         &PlatformDevice::temporaryRenderTargetsCreated, format, width, height,
                         PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, false, surface);
}

int32_t DeviceCreateTemporaryMultisampledTarget(PlatformDevice* device, uint32_t format,
                                                uint32_t width, uint32_t height,
                                                uint32_t multiSampleType,
                                                PlatformSurface** surface) {
  const bool offered = device != nullptr && multiSampleType >= 2 && multiSampleType < 32 &&
                       (device->multisampleTypesOffered >> multiSampleType & 1u) != 0;
  const int32_t status =
      CreateTemporary(device, &PlatformDevice::refuseTemporaryRenderTargets,
                      &PlatformDevice::temporaryMultisampledTargetsCreated, format, width, height,
                      PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, true, surface, offered);
  if (status == PLATFORM_D3D_OK) {
    SoftSurfaceSetMultisample(*surface, multiSampleType, true,
                              device->multisampledLocksWritePartly);
  }
  return status;
}

int32_t DeviceCreateTemporaryRenderTargetTexture(PlatformDevice* device, uint32_t format,
                                                 uint32_t width, uint32_t height,
                                                 PlatformSurface** level) {
  // A palette's index is not what sampling it gives: no render target there.
  const bool offered = format != 40 && format != 41 &&  // A8P8, P8
                       (device == nullptr || !device->refuseTemporaryRenderTargets);
  const int32_t status =
      CreateTemporary(device, &PlatformDevice::refuseRenderTargetTextures,
                      &PlatformDevice::renderTargetTexturesCreated, format, width, height,
                      PLATFORM_POOL_DEFAULT, PLATFORM_USAGE_RENDERTARGET, false, level, offered);
  if (status == PLATFORM_D3D_OK) (*level)->textureLevel = true;
  return status;
}

void TemporarySurfaceRelease(PlatformSurface* surface) {
  if (surface == nullptr) return;
  if (surface->temporaryOf != nullptr) --surface->temporaryOf->temporarySurfacesAlive;
  SoftSurfaceDestroy(surface);
}
