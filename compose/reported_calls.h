// The runtime calls the composer makes, each noting a refusal in the
// frame's report: the status is examined where it already is, so a call the
// runtime takes costs nothing more.
#pragma once

#include <cstdint>

#include "compose/compose_report.h"
#include "platform/platform.h"

// Records `operation`, refused with `status`, as the frame's last refusal.
inline void NoteRefusal(ComposeReport* report, ComposeOperation operation, int32_t status) {
  // Both fields are replaced together, so after several refusals the report pairs the latest
  // operation with its own status, never a mix of two.
  report->failedOperation = operation;
  report->failedStatus = status;
}

// `status` of one runtime call passed through, counted, and noted as a
// refusal of `operation` when not 0.
inline int32_t Noted(ComposeReport* report, ComposeOperation operation, int32_t status) {
  ++report->calls;
  if (status != PLATFORM_D3D_OK) [[unlikely]] {
    NoteRefusal(report, operation, status);
  }
  return status;
}

inline int32_t ReportedGetDesc(ComposeReport* report, PlatformSurface* surface, SurfaceDesc* desc) {
  ++report->calls;
  return SurfaceGetDesc(surface, desc);
}

// The device call is an argument of Noted, so it has already run when its status is examined. The
// wrappers below work the same way.
inline int32_t ReportedCopyRect(ComposeReport* report, PlatformDevice* device,
                                PlatformSurface* source, const Rect* sourceRect,
                                PlatformSurface* destination, const Point* destinationPoint) {
  return Noted(report, OPERATION_COPY_RECTS,
               DeviceCopyRect(device, source, sourceRect, destination, destinationPoint));
}

// Whole-surface copies have their own operation code, so the report tells their refusal from that
// of a rectangle copy.
inline int32_t ReportedCopySurface(ComposeReport* report, PlatformDevice* device,
                                   PlatformSurface* source, PlatformSurface* destination) {
  return Noted(report, OPERATION_COPY_SURFACE, DeviceCopySurface(device, source, destination));
}

// A lock of a surface in `pool`: one in the device's memory is counted
// apart, since it waits for whatever the device still has to draw there.
inline void CountLock(ComposeReport* report, uint32_t pool) {
  if (pool == PLATFORM_POOL_DEFAULT) ++report->deviceLocks;
}

inline int32_t ReportedLock(ComposeReport* report, PlatformSurface* surface, uint32_t pool,
                            LockedRect* locked) {
  CountLock(report, pool);
  return Noted(report, OPERATION_LOCK_RECT, SurfaceLock(surface, locked));
}

inline int32_t ReportedLockForReading(ComposeReport* report, PlatformSurface* surface,
                                      uint32_t pool, LockedRect* locked) {
  CountLock(report, pool);
  return Noted(report, OPERATION_LOCK_RECT_READ_ONLY, SurfaceLockForReading(surface, locked));
}

inline void ReportedUnlock(ComposeReport* report, PlatformSurface* surface) {
  ++report->calls;
  SurfaceUnlock(surface);
}

// Releases a temporary the frame made; null is nothing to release.
inline void ReportedRelease(ComposeReport* report, PlatformSurface* surface) {
  if (surface == nullptr) return;
  ++report->calls;
  TemporarySurfaceRelease(surface);
}

// On success the caller owns `*surface` and has to release it; nothing here keeps track of it.
inline int32_t ReportedCreateImageSurface(ComposeReport* report, PlatformDevice* device,
                                          uint32_t format, uint32_t width, uint32_t height,
                                          PlatformSurface** surface) {
  return Noted(report, OPERATION_CREATE_IMAGE_SURFACE,
               DeviceCreateTemporarySurface(device, format, width, height, surface));
}

inline int32_t ReportedCreateRenderTarget(ComposeReport* report, PlatformDevice* device,
                                          uint32_t format, uint32_t width, uint32_t height,
                                          PlatformSurface** surface) {
  return Noted(report, OPERATION_CREATE_RENDER_TARGET,
               DeviceCreateTemporaryRenderTarget(device, format, width, height, surface));
}

inline int32_t ReportedCreateMultisampledTarget(ComposeReport* report, PlatformDevice* device,
                                                uint32_t format, uint32_t width, uint32_t height,
                                                uint32_t multiSampleType,
                                                PlatformSurface** surface) {
  return Noted(report, OPERATION_CREATE_MULTISAMPLED_TARGET,
               DeviceCreateTemporaryMultisampledTarget(device, format, width, height,
                                                       multiSampleType, surface));
}

// `rects` and `count` go through as given, with no clipping or check here.
inline int32_t ReportedClear(ComposeReport* report, PlatformDevice* device, PlatformSurface* target,
                             const Rect* rects, uint32_t count) {
  return Noted(report, OPERATION_CLEAR, DeviceClearRenderTargetRects(device, target, rects, count));
}

inline int32_t ReportedCreateRenderTargetTexture(ComposeReport* report, PlatformDevice* device,
                                                 uint32_t format, uint32_t width, uint32_t height,
                                                 PlatformSurface** level) {
  return Noted(report, OPERATION_CREATE_RENDER_TARGET_TEXTURE,
               DeviceCreateTemporaryRenderTargetTexture(device, format, width, height, level));
}

inline bool ReportedIsSampledTextureLevel(ComposeReport* report, PlatformSurface* surface) {
  ++report->calls;
  return SurfaceIsSampledTextureLevel(surface);
}

inline bool ReportedReportsStates(ComposeReport* report, PlatformDevice* device) {
  ++report->calls;
  return DeviceReportsStates(device);
}

inline int32_t ReportedDrawRowRuns(ComposeReport* report, PlatformDevice* device,
                                   PlatformSurface* target, const DrawnImage* images,
                                   uint32_t imageCount, const Rect* blackRects,
                                   uint32_t blackRectCount, bool* targetWritten) {
  return Noted(report, OPERATION_DRAW,
               DeviceDrawRowRuns(device, target, images, imageCount, blackRects, blackRectCount,
                                 targetWritten));
}

// The fill's refusal of a format it paints no black in.
inline void NoteFillFormat(ComposeReport* report) {
  // No runtime call lies behind this refusal: RESULT_BAD_CALL shares the field that otherwise
  // holds runtime statuses, so `failedStatus` has to be read together with `failedOperation`.
  NoteRefusal(report, OPERATION_FILL_FORMAT, RESULT_BAD_CALL);
}
