// Plain records and result codes shared by every layer of the plug-in.
// Layouts match the Win32 records they stand for, so the Windows backend can
// hand them to the runtime unchanged.
#pragma once

#include <cstdint>

// Left, top, right, bottom; right and bottom are exclusive (Win32 RECT).
struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Win32 POINT.
struct Point {
  int32_t x;
  int32_t y;
};

// The members of a surface description the plug-in reads.
struct SurfaceDesc {
  uint32_t format;  // a Direct3D 8 format code
  uint32_t width;   // pixels
  uint32_t height;  // pixels
  uint32_t pool;    // where the runtime keeps it: PLATFORM_POOL_*
  uint32_t usage;   // PLATFORM_USAGE_* bits
  // Samples a pixel (D3DMULTISAMPLE_TYPE); PLATFORM_MULTISAMPLE_NONE, 0, for
  // a surface that is not multisampled.
  uint32_t multiSampleType;
};

// Direct3D 8 memory pools (D3DPOOL) and the usage bit (D3DUSAGE) the plug-in
// tells surfaces apart by.
constexpr uint32_t PLATFORM_POOL_DEFAULT = 0;    // the device's own memory
constexpr uint32_t PLATFORM_POOL_MANAGED = 1;    // a system copy the runtime uploads
constexpr uint32_t PLATFORM_POOL_SYSTEMMEM = 2;  // system memory: image surfaces
constexpr uint32_t PLATFORM_USAGE_RENDERTARGET = 1;

// D3DMULTISAMPLE_NONE: one sample a pixel.
constexpr uint32_t PLATFORM_MULTISAMPLE_NONE = 0;

// What a successful whole-surface lock gives: bytes from one row to the next,
// and the address of the first pixel of row 0.
struct LockedRect {
  int32_t pitch;
  void* bits;
};

// A colour packed as 0x00BBGGRR (red in the low byte).
using ColorRef = uint32_t;

// Every result a hook, the composer, the fill or the registry reader returns.
enum ResultCode : int32_t {
  RESULT_OK = 0,                 // success
  RESULT_REJECTED = 1,           // composer refused its arguments; nothing changed
  RESULT_INTERLACE = 5,          // fixed answer of the three interlace hooks
  RESULT_NOT_READ = 24,          // registry value not read (no key, or no such value)
  RESULT_BAD_CALL = 0x00060001,  // slot out of range, no surface, or format the fill cannot paint
  RESULT_LOCK_FAILED = 0x00060013,  // the surface refused to lock for the fill
};

// Name of a result code, for messages and test output; "RESULT_UNKNOWN" for
// any value that is not one of the above.
const char* ResultCodeToString(int32_t result);
