/*
 * Names a frame's way by testing the device-call counts in order, the first match winning.
 */
#include "tests/win32/way_from_device_calls.h"

#include "platform/types.h"

const char* WayFromDeviceCalls(const DeviceCalls& calls, int32_t answer) {
  if (calls.drawCalls > 0) return "drawn";
  // Must precede the plain in-place test, which would otherwise claim calls with both counts above
  // zero.
  if (calls.multisampledTargetsMade > 0) {
    return calls.acceptedWithinFirst > 0 ? "in-place-then-multisampled-target"
                                         : "through-multisampled-target";
  }
  if (calls.acceptedWithinFirst > 0) return "in-place";
  if (calls.copiesOutOfFirstIntoImage > 0) return "through-system-memory";
  if (calls.renderTargetsMade > 0) return "on-device";
  const bool asked = calls.copyCalls > 0 || calls.imageSurfacesMade > 0 || calls.texturesMade > 0;
  // A refused frame for which even one texture was made still ends as "under-lock".
  if (!asked && answer != RESULT_OK) return "none";
  return "under-lock";
}
