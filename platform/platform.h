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

#include "platform/row_runs.h"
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
// for the call, unless it is the device's render target already (then only
// the viewport is widened to all of it, where it is not). Before it returns,
// the device's render target, depth-stencil surface and viewport are set
// back as they were, and the references it took on them are dropped. Returns 0 when the rectangles
// were cleared and everything set back, else the first refusal's status
// (having painted nothing when it came before the clear).
int32_t DeviceClearRenderTargetRects(PlatformDevice* device, PlatformSurface* target,
                                     const Rect* rects, uint32_t count);

// Creates a texture of one level, `width` x `height` in `format`, in the
// device's own memory with render-target usage (IDirect3DDevice8::
// CreateTexture, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT), for use within one
// call, and hands out its level 0 on the terms of
// DeviceCreateTemporarySurface: TemporarySurfaceRelease of that level ends
// the texture too. A draw samples the level where it is (DeviceDrawRowRuns).
int32_t DeviceCreateTemporaryRenderTargetTexture(PlatformDevice* device, uint32_t format,
                                                 uint32_t width, uint32_t height,
                                                 PlatformSurface** level);

// True when `surface` is level 0 of a texture in the default or the managed
// pool (GetContainer answers a texture whose level 0 it is): a draw samples
// it where it is. No reference is kept.
bool SurfaceIsSampledTextureLevel(PlatformSurface* surface);

// True when the device reports the states a draw sets back (it was not
// made with D3DCREATE_PUREDEVICE) and DeviceDrawRowRuns may be tried.
bool DeviceReportsStates(PlatformDevice* device);

// Paints `blackRects` of `target`, a render target of the same format as
// each image's source, black (one Clear, refused before anything is
// drawn) and draws `imageCount` images into it, in one pass: each image's
// row runs (platform/row_runs.h) as pre-transformed, point-sampled
// textured quads, one draw call an image, every pixel of a target row
// sampling the texel centre of its mapped source row, with no blending,
// fog, alpha test, dithering, stencil, depth, clipping or texture
// transform, every colour channel written. Every render state, texture
// stage state, texture, shader, stream source, render target,
// depth-stencil surface and viewport it changes is set back before it
// returns, the references it took are dropped and what it made is
// released; a scene the host has open is drawn into and left open.
// Returns 0 when all was drawn and set back, else the first refusal's
// status; `*targetWritten` tells whether anything reached `target` before
// it (false when the refusal came before the clear and the first draw).
int32_t DeviceDrawRowRuns(PlatformDevice* device, PlatformSurface* target, const DrawnImage* images,
                          uint32_t imageCount, const Rect* blackRects, uint32_t blackRectCount,
                          bool* targetWritten);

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

// ---------------------------------------------------------------------------
// The opt-in log. Nothing below is called while the log is off.

struct PlatformFile;

// UTC calendar time, for the log's time stamps.
struct CalendarTime {
  uint16_t year;
  uint16_t month;  // 1 to 12
  uint16_t day;    // 1 to 31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint32_t microsecond;
};

// A steady clock in microseconds from an arbitrary origin
// (QueryPerformanceCounter); it never goes back.
uint64_t ClockMicroseconds();

// The wall time now (GetSystemTimePreciseAsFileTime, or GetSystemTimeAsFileTime).
void ClockWallTime(CalendarTime* time);

// The calling thread's id (GetCurrentThreadId).
uint32_t CurrentThreadId();

// The process the plug-in is loaded in.
struct ProcessIdentity {
  char executable[128];  // the executable's file name without its folder, UTF-8, cut to fit
  uint32_t processId;
  CalendarTime started;  // when the process started (GetProcessTimes), UTC
};
void DescribeProcess(ProcessIdentity* process);

// A module of the process, by the name it was loaded under.
struct ModuleIdentity {
  bool loaded;
  char path[260];       // its full path, UTF-8, cut to fit; empty when not loaded
  bool hasVersion;      // it carries a version resource
  uint16_t version[4];  // its FileVersion, major first
};

// What the game runs on.
struct SystemIdentity {
  uint32_t windowsMajor;  // the version Windows reports of itself (RtlGetVersion)
  uint32_t windowsMinor;
  uint32_t windowsBuild;
  char wineVersion[32];  // empty when not running under Wine
  ModuleIdentity d3d8;   // "d3d8.dll"
  ModuleIdentity d3d9;   // "d3d9.dll", loaded only by some runtimes
};
void DescribeSystem(SystemIdentity* system);

// The device's adapter and how the game created the device
// (GetDirect3D, GetAdapterIdentifier, GetCreationParameters). Returns the
// runtime's status; on a failure the fields it could not learn stay zero.
struct DeviceIdentity {
  uint32_t adapter;
  char description[512];  // the adapter's description, UTF-8 as the runtime gives it
  char driver[512];       // the driver's file name
  uint32_t vendorId;
  uint32_t deviceId;
  uint32_t subSysId;
  uint32_t revision;
  uint16_t driverVersion[4];  // major first
  uint32_t deviceType;        // D3DDEVTYPE
  uint32_t behaviorFlags;     // D3DCREATE_* bits
};
int32_t DescribeDevice(PlatformDevice* device, DeviceIdentity* identity);

// The environment variable `name`, UTF-8, into `value` of `capacity` bytes.
// False when it is not set, is empty, or does not fit.
bool ReadEnvironmentVariable(const char* name, char* value, uint32_t capacity);

// The REG_SZ value `name` of root\path, UTF-8, into `value` of `capacity`
// bytes. Returns a Win32 status: ERROR_FILE_NOT_FOUND when the key or value
// is missing, ERROR_MORE_DATA when it does not fit, ERROR_INVALID_DATA for
// a value of another type.
int32_t RegistryReadString(PlatformKey* root, const char* path, const char* name, char* value,
                           uint32_t capacity);

// The folder the log goes to when none is named: the user's own local
// application data, "\ZQK60OU_DD8" under it, made when missing. False when
// there is none (no such folder for the user, or it cannot be made).
bool DefaultLogFolder(char* folder, uint32_t capacity);

// What a path names.
enum PathKind : uint32_t { PATH_FOLDER, PATH_MISSING, PATH_FILE, PATH_UNREACHABLE };
PathKind InspectPath(const char* path);

// Creates the file `path` for writing at its end, failing when a file of
// that name exists already (the log never opens an existing file). Status 0
// means `*file` holds it; otherwise `*file` is null.
int32_t FileCreateNew(const char* path, PlatformFile** file);

// Writes all `size` bytes at the file's end. Status 0 only when every byte
// was written.
int32_t FileWrite(PlatformFile* file, const void* bytes, uint32_t size);

void FileClose(PlatformFile* file);

// Under Wine: the DOS path Wine maps the Unix path `unixPath` (beginning
// with '/') to, UTF-8, into `dosPath` of `capacity` bytes. False when not
// under Wine, the path is not a Unix one, or the answer does not fit.
bool WineDosPath(const char* unixPath, char* dosPath, uint32_t capacity);
