#include "platform/row_runs.h"

RowRun RowRunAt(const DrawnImage& image, uint32_t row) {
  const uint32_t* map = image.map;
  RowRun run{row, 1, map[row], 0};
  if (row + 1 >= image.endRow) return run;
  run.step = static_cast<int32_t>(map[row + 1] - map[row]);
  uint32_t end = row + 1;
  while (end + 1 < image.endRow && static_cast<int32_t>(map[end + 1] - map[end]) == run.step) {
    ++end;
  }
  run.rows = end + 1 - row;
  return run;
}

uint32_t CountRowRuns(const DrawnImage& image) {
  uint32_t count = 0;
  for (uint32_t row = image.firstRow; row < image.endRow; row += RowRunAt(image, row).rows) {
    ++count;
  }
  return count;
}

void RowRunQuad(const DrawnImage& image, const RowRun& run, DrawnVertex corners[4]) {
  // Pixel (x, y) has its centre at (x, y): a quad covering columns left ..
  // right - 1 runs from left - 0.5 to right - 0.5.
  const float left = static_cast<float>(image.frame.left) - 0.5f;
  const float right = static_cast<float>(image.frame.right) - 0.5f;
  const float top = static_cast<float>(image.frame.top + static_cast<int32_t>(run.firstRow)) - 0.5f;
  const float bottom = top + static_cast<float>(run.rows);
  // Half a pixel past an edge lies a centre, which must land on a texel's
  // centre: the edges sit half a column, and half a step of rows, before it.
  const double width = image.sourceWidth;
  const double height = image.sourceHeight;
  const double firstCentre = double(image.sourceRect.top) + double(run.sourceRow) + 0.5;
  const double halfStep = 0.5 * double(run.step);
  const float u0 = static_cast<float>(double(image.sourceRect.left) / width);
  const float u1 = static_cast<float>(double(image.sourceRect.right) / width);
  const float v0 = static_cast<float>((firstCentre - halfStep) / height);
  const float v1 =
      static_cast<float>((firstCentre + double(run.rows) * double(run.step) - halfStep) / height);
  corners[0] = DrawnVertex{left, top, 0.0f, 1.0f, u0, v0};
  corners[1] = DrawnVertex{right, top, 0.0f, 1.0f, u1, v0};
  corners[2] = DrawnVertex{left, bottom, 0.0f, 1.0f, u0, v1};
  corners[3] = DrawnVertex{right, bottom, 0.0f, 1.0f, u1, v1};
}
