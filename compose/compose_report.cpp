/*
 * Maps the two report enums to fixed words for logs and reports. The strings are literals with
 * static storage, so callers keep the pointers without freeing them. Neither switch has a default
 * label, which lets a compiler that checks enum switches point out an enumerator added without a
 * word.
 */
#include "compose/compose_report.h"

const char* CompositionWayToString(CompositionWay way) {
  switch (way) {
    case WAY_NONE:
      return "none";
    case WAY_BANDS_ONLY:
      return "bands-only";
    case WAY_IN_PLACE:
      return "in-place";
    case WAY_UNDER_LOCK:
      return "under-lock";
    case WAY_ON_DEVICE:
      return "on-device";
    case WAY_THROUGH_SYSTEM_MEMORY:
      return "through-system-memory";
    case WAY_MULTISAMPLED_IN_PLACE:
      return "multisampled-in-place";
    case WAY_IN_PLACE_THEN_MULTISAMPLED_TARGET:
      return "in-place-then-multisampled-target";
    case WAY_THROUGH_MULTISAMPLED_TARGET:
      return "through-multisampled-target";
    case WAY_DRAWN:
      return "drawn";
  }
  // Reached only by a number outside the enumerators, such as 10 when WAY_DRAWN is 9.
  return "unknown";
}

const char* ComposeOperationToString(ComposeOperation operation) {
  switch (operation) {
    case OPERATION_NONE:
      return "none";
    case OPERATION_COPY_RECTS:
      return "CopyRects";
    // Shares the CopyRects name with the row copies; the suffix tells a refused whole-surface copy
    // from a refused rectangle.
    case OPERATION_COPY_SURFACE:
      return "CopyRects-whole";
    case OPERATION_LOCK_RECT:
      return "LockRect";
    case OPERATION_LOCK_RECT_READ_ONLY:
      return "LockRect-read-only";
    case OPERATION_CREATE_IMAGE_SURFACE:
      return "CreateImageSurface";
    case OPERATION_CREATE_RENDER_TARGET:
      return "CreateRenderTarget";
    case OPERATION_CREATE_MULTISAMPLED_TARGET:
      return "CreateRenderTarget-multisampled";
    case OPERATION_CLEAR:
      return "Clear";
    case OPERATION_FILL_FORMAT:
      return "fill-format";
    case OPERATION_CREATE_RENDER_TARGET_TEXTURE:
      return "CreateTexture-render-target";
    case OPERATION_DRAW:
      return "DrawPrimitive";
  }
  // As above, for values from 12 up.
  return "unknown";
}
