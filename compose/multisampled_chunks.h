// Image rows written into a multisampled first surface a chunk of rows at a
// time: copied one row a copy into a plain render target a chunk tall, that
// copied into a lockable multisampled target of the first surface's type,
// and that into the first surface, a copy each. A new target costs in
// proportion to its size on every runtime, and a few chunk-sized copies
// cost about what one of the whole frame does, so two small targets reused
// through the frame cost less than two of its size.
#pragma once

#include <cstdint>

#include "compose/compose_report.h"
#include "compose/frame_rows.h"
#include "platform/platform.h"

// The two targets one frame's chunks pass through.
struct FrameChunks {
  PlatformSurface* plain;         // plain render target, the frame's width
  PlatformSurface* multisampled;  // lockable, of the first surface's type, the same size
  uint32_t rows;                  // rows of each
};

// Where an image's rows are read from.
struct ImageSource {
  PlatformSurface* surface;  // plain: a copy from it into a plain render target is right
  Rect rect;                 // the image's rectangle in `surface`, its rows mapped
  bool gathered;             // `surface` holds the frame rows from `start` on in order from row 0
  uint32_t start;            // frame rows `start` .. `end` - 1 are the image's
  uint32_t end;
};

// Makes the chunk targets for frame rows as wide as `rows.frame` and at
// most `tallestImage` rows of one image, in the format and multisample
// type of `firstDesc`. False, with nothing left to release, when the device
// makes neither (the refusal noted in `report`, as every one below).
bool MakeFrameChunks(PlatformDevice* device, const SurfaceDesc& firstDesc, const FrameRows& rows,
                     uint32_t tallestImage, FrameChunks* chunks, ComposeReport* report);

void ReleaseFrameChunks(FrameChunks* chunks, ComposeReport* report);

// Writes frame rows `image.start` .. `image.end` - 1 of `first`, in
// `rows.frame`, from `image` through `chunks`. True when the runtime took
// every copy; it stops at the first refusal, with the chunks before it
// written.
bool WriteImageThroughChunks(PlatformDevice* device, const FrameChunks& chunks,
                             const FrameRows& rows, const ImageSource& image,
                             PlatformSurface* first, ComposeReport* report);
