// What the composer tells its caller about one frame beyond the answer: the
// way the rows were written and, when something was refused, what and how.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// How a frame's image rows reached the first surface.
enum CompositionWay : uint32_t {
  WAY_NONE = 0,                           // arguments rejected, or no way reached (a multisampled
                                          // second eye whose resolve was refused)
  WAY_BANDS_ONLY,                         // no image rows to write: only bands were painted
  WAY_IN_PLACE,                           // copies within the first surface, one row a call
  WAY_UNDER_LOCK,                         // the processor moved the rows under locks
  WAY_ON_DEVICE,                          // gathered in a render target and copied back
  WAY_THROUGH_SYSTEM_MEMORY,              // from a system-memory copy of the first surface
  WAY_MULTISAMPLED_IN_PLACE,              // copies within a multisampled first surface
  WAY_IN_PLACE_THEN_MULTISAMPLED_TARGET,  // first eye in place, second through a target
  WAY_THROUGH_MULTISAMPLED_TARGET,        // the frame written through multisampled targets
  WAY_DRAWN,                              // drawn by the device from copies of the eyes
};

// A stable lower-case word for logs and reports ("in-place", "under-lock", ...);
// "unknown" for a value that is none of the above.
const char* CompositionWayToString(CompositionWay way);

// The runtime call that was refused last during a frame.
enum ComposeOperation : uint32_t {
  OPERATION_NONE = 0,
  OPERATION_COPY_RECTS,                    // DeviceCopyRect
  OPERATION_COPY_SURFACE,                  // DeviceCopySurface
  OPERATION_LOCK_RECT,                     // SurfaceLock
  OPERATION_LOCK_RECT_READ_ONLY,           // SurfaceLockForReading
  OPERATION_CREATE_IMAGE_SURFACE,          // DeviceCreateTemporarySurface
  OPERATION_CREATE_RENDER_TARGET,          // DeviceCreateTemporaryRenderTarget
  OPERATION_CREATE_MULTISAMPLED_TARGET,    // DeviceCreateTemporaryMultisampledTarget
  OPERATION_CLEAR,                         // DeviceClearRenderTargetRects
  OPERATION_FILL_FORMAT,                   // no black the fill can paint in this format
  OPERATION_CREATE_RENDER_TARGET_TEXTURE,  // DeviceCreateTemporaryRenderTargetTexture
  OPERATION_DRAW,                          // DeviceDrawRowRuns
};

// "CopyRects", "LockRect", ...; "none" for OPERATION_NONE, "unknown" otherwise.
const char* ComposeOperationToString(ComposeOperation operation);

struct ComposeReport {
  CompositionWay way;
  // The last refusal of the frame, OPERATION_NONE and 0 when there was none.
  // A refusal that a later way made up for still shows here; callers read it
  // for answers other than RESULT_OK.
  ComposeOperation failedOperation;
  int32_t failedStatus;  // the runtime's status for it
  // Runtime calls the frame made (descriptions, copies, locks, unlocks,
  // creations, releases and clears), and among them the locks of surfaces
  // in the device's memory: each of those waits for the device to finish
  // what it was drawing there.
  uint32_t calls;
  uint32_t deviceLocks;
};

// ComposeOverUnder, telling `report` (never null) how it went.
int32_t ComposeOverUnderReporting(PlatformDevice* device, PlatformSurface* first,
                                  const Rect* firstRect, PlatformSurface* second,
                                  const Rect* secondRect, uint32_t leftOnTop,
                                  uint32_t topBlackLines, uint32_t midBlackLines,
                                  uint32_t bottomBlackLines, ComposeReport* report);
