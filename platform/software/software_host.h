// The software host: surfaces, a device and a registry in plain memory, with
// the behaviour of the Direct3D 8 runtime and advapi32 that the plug-in relies
// on. The native build's tests, the preview tool and the benchmarks run the
// plug-in on it; it is also the place to create and inspect those objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// A software surface. Tests may build one by hand over memory of their own,
// or get one with its own page-guarded memory from SoftSurfaceCreate.
struct PlatformSurface {
  uint32_t format;
  uint32_t width;
  uint32_t height;
  int32_t pitch;        // bytes from one row to the next, at least width x bytes per pixel
  uint8_t* bits;        // first pixel of row 0
  uint32_t pool;        // PLATFORM_POOL_*: 0, the default pool, unless set
  uint32_t usage;       // PLATFORM_USAGE_* bits
  int32_t lockRefusal;  // status SurfaceLock answers with; 0 lets locks through
  bool locked;
  uint32_t lockCalls;          // every SurfaceLock call, refused or not (reading ones too)
  uint32_t readOnlyLockCalls;  // the SurfaceLockForReading calls among them
  uint32_t unlockCalls;        // every SurfaceUnlock call
  void* mapping;               // owned memory, or null for memory supplied by the caller
  size_t mappingSize;
  PlatformDevice* temporaryOf;  // the device that made it as a temporary surface, or null
  // Samples a pixel, as GetDesc reports them; 0 for a plain surface. The
  // software host keeps one value a pixel whatever the type: the pixels are
  // what a resolve of the surface would give.
  uint32_t multiSampleType;
  // A multisampled surface made with the lockable flag (CreateRenderTarget's
  // `Lockable`), whether or not the runtime then lets it lock.
  bool madeLockable;
  // Writes through a lock reach only one pixel in four (those whose column
  // is a multiple of 4), as with a multisampled surface whose runtime writes
  // one sample of each pixel under a lock; reads are right.
  bool lockWritesPartly;
  void* lockShadow;  // the pixels as they were when such a lock began, or null
  size_t lockShadowSize;
  // Refuse only the k-th SurfaceLock call (1 is the first), counted in
  // lockCalls, with D3DERR_INVALIDCALL; 0 refuses none this way.
  uint32_t refuseLockNumber;
  // The device that has written this default-pool surface (drawn, cleared,
  // copied into) since it was last locked, or null. A lock then waits until
  // that device has finished all its queued work, as a real one does.
  PlatformDevice* writtenBy;
  uint32_t deviceWaits;  // locks that so waited
  // Level 0 of a texture (GetContainer answers one): a draw samples it, and
  // a whole copy out of it reaches a multisampled surface on every runtime.
  bool textureLevel;
};

// The device's viewport (D3DVIEWPORT8).
struct SoftViewport {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
  float minZ;
  float maxZ;
};

// What a runtime does with one kind of copy into a multisampled surface.
enum SoftCopyOutcome : uint32_t {
  SOFT_COPY_RIGHT = 0,            // copied
  SOFT_COPY_REFUSED = 1,          // D3DERR_INVALIDCALL, nothing written
  SOFT_COPY_NOTHING_WRITTEN = 2,  // D3D_OK, and the destination unchanged
};

// A software device: it copies rectangles between software surfaces and
// makes temporary image surfaces and render targets. By default it lets a
// copy within one surface through, as some runtimes do; the switches below
// make it keep the reference's rules instead, or behave as the runtimes
// users run do with the calls they get wrong, or fail as a real device can.
struct PlatformDevice {
  uint32_t copyCalls;      // every DeviceCopyRect and DeviceCopySurface call
  uint32_t refusedCopies;  // calls that copied nothing and returned an error
  // Copies out of a default-pool surface into a system-memory or managed
  // one, whole-surface copies included: each is a readback from the device.
  uint32_t defaultPoolReadbacks;
  // Refuse every copy whose source and destination are the same surface.
  bool refuseSameSurfaceCopies;
  // Refuse only the k-th copy within one surface (1 is the first), counted
  // in sameSurfaceCopies; 0 refuses none this way.
  uint32_t refuseSameSurfaceCopyNumber;
  uint32_t sameSurfaceCopies;  // copies within one surface asked for, refused or not
  // A rectangle copied out of a default-pool surface into a system-memory or
  // managed one goes through a render target the destination's size, which
  // then lands whole: every other pixel of the destination turns black.
  // A whole-surface copy between surfaces of one size is right.
  bool readbackOverwritesDestination;
  // Refuse every copy out of a managed surface into the default pool (a
  // runtime that faults on the second such copy).
  bool refuseManagedToDefaultCopies;
  // Refuse copies of this format between two system-memory surfaces (a
  // runtime that cannot convert it); 0 refuses none.
  uint32_t refuseSystemMemoryCopiesOfFormat;
  // Copies from a plain default-pool surface into a multisampled one made
  // not lockable.
  SoftCopyOutcome plainIntoMultisampled;
  // Copies from a system-memory or managed surface into any multisampled one.
  SoftCopyOutcome systemMemoryIntoMultisampled;
  // Refuse copies within one multisampled surface.
  bool refuseCopiesWithinMultisampled;
  // A rectangle copied out of a multisampled surface into system memory
  // lands through a render target the destination's size: every other pixel
  // of the destination turns black (whole-surface copies are right).
  bool multisampledReadbackOverwritesDestination;
  // Bit n set: DeviceCreateTemporaryMultisampledTarget makes targets of n
  // samples; others are refused.
  uint32_t multisampleTypesOffered;
  // Writes under a lock of the multisampled targets it makes reach only some
  // pixels (see PlatformSurface::lockWritesPartly).
  bool multisampledLocksWritePartly;
  // Copies out of a multisampled surface into a plain one: each a resolve
  // of the whole source on a real device.
  uint32_t multisampledResolves;
  // Copies of one row out of a taller multisampled surface, into any
  // surface: each costs a resolve or a sample-by-sample copy on a real
  // device, where one copy of many rows costs about the same.
  uint32_t multisampledRowCopies;
  uint32_t copiesOutOfMultisampled;              // every copy with a multisampled source
  uint32_t temporaryMultisampledTargetsCreated;  // every multisampled temporary handed out
  // Fail every DeviceCreateTemporarySurface call.
  bool refuseTemporarySurfaces;
  // Fail every DeviceCreateTemporaryRenderTarget,
  // DeviceCreateTemporaryMultisampledTarget and
  // DeviceCreateTemporaryRenderTargetTexture call.
  bool refuseTemporaryRenderTargets;
  uint32_t temporarySurfacesCreated;       // every temporary image surface handed out
  uint32_t temporaryRenderTargetsCreated;  // every temporary render target handed out
  uint32_t temporarySurfacesAlive;         // either kind, handed out and not yet released
  // Refuse only the k-th DeviceCopyRect or DeviceCopySurface call (1 is the
  // first), counted in copyCalls; 0 refuses none this way.
  uint32_t refuseCopyNumber;
  // What the device draws into, as the host left it: DeviceClearRenderTargetRects
  // sets them for its clear and back. Null surfaces are none.
  PlatformSurface* renderTarget;
  PlatformSurface* depthStencil;
  SoftViewport viewport;
  uint32_t clearCalls;  // every DeviceClearRenderTargetRects call
  bool refuseClears;    // refuse every one, painting nothing
  // Long rows copied into a destination surface of more than this many bytes
  // bypass the cache (streaming stores); 0 takes half the last-level cache,
  // since a frame's working set is both of its surfaces.
  size_t streamingSurfaceBytes;
  // What DescribeDevice tells of it: `identity`, or the log host's default
  // when null, with `describeStatus` as the status (the fields zero when it
  // is not 0).
  const DeviceIdentity* identity;
  int32_t describeStatus;
  uint32_t describeCalls;  // every DescribeDevice call
  // Locks, on any surface, that waited for this device to finish drawing:
  // see PlatformSurface::writtenBy.
  uint32_t lockWaits;
  // Made with D3DCREATE_PUREDEVICE: it reports no states, and DeviceDrawRowRuns
  // refuses to draw.
  bool pureDevice;
  // Refuse every DeviceDrawRowRuns call, drawing nothing.
  bool refuseDraws;
  // Refuse every DeviceCreateTemporaryRenderTargetTexture call (palette
  // formats are refused always: no runtime here makes such a texture).
  bool refuseRenderTargetTextures;
  // Draws into a multisampled target reach only pixels whose column is a
  // multiple of 4, as with a runtime that writes one sample in four and
  // answers success.
  bool drawsIntoMultisampledPartly;
  uint32_t drawCalls;                    // every DeviceDrawRowRuns call
  uint32_t quadsDrawn;                   // quads those calls drew
  uint32_t renderTargetTexturesCreated;  // every temporary render-target texture handed out
};

// Bytes one pixel takes in memory for a Direct3D 8 format code: the runtime's
// storage size, known for every code the runtime defines; 0 for codes it does
// not define.
uint32_t SoftBytesPerPixel(uint32_t format);

// A surface with its own memory, every byte zero. The last row's last byte
// sits directly before an inaccessible page, so reading or writing past the
// end of the surface faults at once. `pitch` 0 asks for the tightest pitch;
// a larger pitch leaves padding after each row. Returns null for a format the
// runtime does not define, a zero width or height, or a pitch too small for
// one row. The record lives in the same mapping as the pixels, so creating a
// surface takes nothing from the heap.
PlatformSurface* SoftSurfaceCreate(uint32_t format, uint32_t width, uint32_t height,
                                   int32_t pitch = 0);
void SoftSurfaceDestroy(PlatformSurface* surface);

// Makes `surface` one of the kinds a host hands over: its pool, its usage
// and whether it locks (a refused lock answers D3DERR_INVALIDCALL).
void SoftSurfaceSetKind(PlatformSurface* surface, uint32_t pool, uint32_t usage, bool locks);

// Makes `surface` multisampled with `multiSampleType` samples (0: plain
// again), made lockable or not, and whether writes under its lock reach
// only some pixels. Whether it locks at all is SoftSurfaceSetKind's.
void SoftSurfaceSetMultisample(PlatformSurface* surface, uint32_t multiSampleType,
                               bool madeLockable, bool lockWritesPartly);

// `device` draws into `surface`, as a game does before the hook: a lock of
// it in the default pool then waits for the device.
void SoftSurfaceMarkDrawn(PlatformSurface* surface, PlatformDevice* device);

// Address of the first byte of row `y`.
uint8_t* SoftSurfaceRow(PlatformSurface* surface, uint32_t y);

// Bytes from the start of row 0 to the end of the last row's pixels: the
// whole memory a surface occupies.
size_t SoftSurfaceByteSize(const PlatformSurface* surface);

// The software registry: keys under HKEY_LOCAL_MACHINE, named by their path
// (compared without regard to ASCII case, as Windows does), each holding
// values in insertion order with names kept as written. Any type, any data.
void SoftRegistryClear();
// Creates the key if it does not exist.
void SoftRegistryCreateKey(const char* path);
// Creates the key if needed; a value of the same name (any case) is replaced
// in place, keeping its position in the enumeration order.
void SoftRegistrySetValue(const char* path, const char* name, uint32_t type, const void* data,
                          size_t size);
void SoftRegistrySetDword(const char* path, const char* name, uint32_t value);
// Returns false when there was no such value.
bool SoftRegistryDeleteValue(const char* path, const char* name);
// Removes the key and its values. Returns false when there was no such key.
bool SoftRegistryDeleteKey(const char* path);
// Keys opened and not yet closed, and every successful open since start.
uint32_t SoftRegistryOpenKeyCount();
uint32_t SoftRegistryTotalOpens();

// A value of the software registry: its data (null when the key or value
// is missing), type and size. The name is compared without regard to case.
const uint8_t* SoftRegistryFindValue(const char* path, const char* name, uint32_t* type,
                                     size_t* size);

// ---------------------------------------------------------------------------
// The log's host: clocks, identities, the environment and a file system in
// memory, each set by the tests. SoftLogHostReset puts all of it back:
// - the steady clock real; the wall time 2024-05-06T07:08:09.123456Z;
// - the process "game.exe", id 4242, started 2024-05-06T07:00:00Z;
// - Windows 10.0.19045, no Wine, d3d8.dll at C:\windows\system32\d3d8.dll
//   version 10.0.19041.1, no d3d9.dll;
// - devices without an identity of their own described as SOFT_DEVICE_IDENTITY;
// - no environment variables;
// - the folders C:\, C:\users, C:\users\player\AppData\Local (and those
//   between), the default log folder C:\users\player\AppData\Local\ZQK60OU_DD8
//   not made yet; no files; no failures.
void SoftLogHostReset();

// The steady clock set by hand: each ClockMicroseconds call answers the
// current value and then moves it on by `step`.
void SoftClockSet(uint64_t microseconds, uint64_t step);
void SoftClockAdvance(uint64_t microseconds);
// The real steady clock again.
void SoftClockUseReal();

void SoftWallTimeSet(const CalendarTime& time);
void SoftProcessSet(const ProcessIdentity& process);
void SoftSystemSet(const SystemIdentity& system);
extern const DeviceIdentity SOFT_DEVICE_IDENTITY;

// Sets an environment variable; a null value removes it.
void SoftEnvironmentSet(const char* name, const char* value);
// Runs as under Wine, mapping a Unix path to `drive`:\ and the same path
// with backslashes (0: not under Wine, no path is mapped).
void SoftWineUnixDriveSet(char drive);

// The default log folder; null: there is none.
void SoftDefaultLogFolderSet(const char* folder);

// The file system. Paths are compared without regard to ASCII case, '/' and
// '\' alike, separators at the end ignored.
void SoftFileSystemAddFolder(const char* path, bool readOnly);
// A file that exists already, with no bytes.
void SoftFileSystemAddFile(const char* path);
// The path and everything under it answer PATH_UNREACHABLE.
void SoftFileSystemSetUnreachable(const char* path);
// Every FileCreateNew fails with ERROR_ACCESS_DENIED.
void SoftFileSystemRefuseCreates(bool refuse);
// Writes take `bytes` more bytes in all; the write that would pass them
// writes what fits and fails with ERROR_DISK_FULL. UINT64_MAX: never.
void SoftFileSystemFailWritesAfter(uint64_t bytes);

// Files made by FileCreateNew, in the order they were made.
uint32_t SoftFileCount();
const char* SoftFilePath(uint32_t index);
const uint8_t* SoftFileBytes(uint32_t index, size_t* size);
bool SoftFileIsOpen(uint32_t index);
// True when `path` is a folder of the file system.
bool SoftFileSystemHasFolder(const char* path);

// Calls of any function of the log's seam since the last reset.
uint64_t SoftLogSeamCalls();
