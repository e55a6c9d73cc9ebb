// Frame rows a draw writes from a texture: the runs of rows whose source
// rows step evenly, and the quad that draws each run. Both backends of
// DeviceDrawRowRuns draw exactly these quads, so the software host's point
// sampling checks the same numbers the device gets.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct PlatformSurface;

// One image of a drawn frame: target row frame.top + r, for frame rows
// firstRow <= r < endRow, takes source row sourceRect.top + map[r]; column
// frame.left + c takes column sourceRect.left + c.
struct DrawnImage {
  PlatformSurface* source;  // level 0 of a texture the device samples
  uint32_t sourceWidth;     // the source's size: texture coordinates are fractions of it
  uint32_t sourceHeight;
  Rect sourceRect;      // where the image lies in `source`
  Rect frame;           // where the frame lies in the target
  const uint32_t* map;  // source row of every frame row, counted from the rectangles' tops
  uint32_t firstRow;
  uint32_t endRow;
};

// Frame rows firstRow .. firstRow + rows - 1 taking source rows sourceRow,
// sourceRow + step, ... (step 0 for a run of one row).
struct RowRun {
  uint32_t firstRow;
  uint32_t rows;
  uint32_t sourceRow;
  int32_t step;
};

// The longest run that begins at frame row `row` (firstRow <= row < endRow).
RowRun RowRunAt(const DrawnImage& image, uint32_t row);

// How many runs RowRunAt gives from firstRow to endRow.
uint32_t CountRowRuns(const DrawnImage& image);

// A pre-transformed vertex with one pair of texture coordinates
// (D3DFVF_XYZRHW | D3DFVF_TEX1).
struct DrawnVertex {
  float x;
  float y;
  float z;
  float rhw;
  float u;
  float v;
};

// The quad that draws `run`: its top-left, top-right, bottom-left and
// bottom-right corners. Its edges lie half a pixel above and to the left of
// the pixels' centres, as Direct3D 8 places them, and its texture
// coordinates are such that every pixel centre samples the centre of the
// texel of its mapped source row and column.
void RowRunQuad(const DrawnImage& image, const RowRun& run, DrawnVertex corners[4]);
