/*
 * Writes image rows into a multisampled surface through two small targets that are reused for
 * every chunk. MakeFrameChunks sizes and creates the pair, WriteImageThroughChunks may then run
 * for several images, and ReleaseFrameChunks ends their life. Each chunk is filled in the plain
 * target, copied to the multisampled one and from there to its place in the frame before the next
 * chunk overwrites both.
 */
#include "compose/multisampled_chunks.h"

#include "compose/reported_calls.h"
#include "fill/pixel_format.h"

namespace {

// About 2 MiB of pixels a chunk: on the runtimes measured at 1920x1080 a
// frame costs least with chunks of a quarter to an eighth of it. Smaller
// ones add a copy's fixed cost too often; larger ones cost more to make.
constexpr uint32_t kChunkBytes = 2u << 20;

// At 1920 columns of 4 bytes a row takes 7680 bytes, so 2097152 / 7680 gives 273 rows. A 540-row
// image then goes in chunks of 273 and 267, while a 200-row image gets a 200-row target.
uint32_t ChunkRows(uint32_t format, uint32_t width, uint32_t tallestImage) {
  uint32_t bytesPerPixel = BytesPerPixel(format);
  // A format of unknown size is counted as 4 bytes; this affects only the chunk's height.
  if (bytesPerPixel == 0) bytesPerPixel = 4;
  const uint64_t rowBytes = uint64_t{width} * bytesPerPixel;
  uint64_t rows = rowBytes == 0 ? tallestImage : kChunkBytes / rowBytes;
  // A single row larger than the chunk budget still needs one row, or the write loop would never
  // advance.
  if (rows == 0) rows = 1;
  return rows < tallestImage ? static_cast<uint32_t>(rows) : tallestImage;
}

}  // namespace

bool MakeFrameChunks(PlatformDevice* device, const SurfaceDesc& firstDesc, const FrameRows& rows,
                     uint32_t tallestImage, FrameChunks* chunks, ComposeReport* report) {
  *chunks = FrameChunks{};
  const uint32_t width = FrameWidth(rows);
  const uint32_t chunkRows = ChunkRows(firstDesc.format, width, tallestImage);
  // Zero rows or columns count as failure, so a successful call never hands out chunks of 0 rows.
  if (chunkRows == 0 || width == 0) return false;
  FrameChunks made{nullptr, nullptr, chunkRows};
  if (ReportedCreateRenderTarget(report, device, firstDesc.format, width, chunkRows, &made.plain) !=
          PLATFORM_D3D_OK ||
      ReportedCreateMultisampledTarget(report, device, firstDesc.format, width, chunkRows,
                                       firstDesc.multiSampleType,
                                       &made.multisampled) != PLATFORM_D3D_OK) {
    // The plain target may already exist when the multisampled one is refused.
    ReleaseFrameChunks(&made, report);
    return false;
  }
  *chunks = made;
  return true;
}

void ReleaseFrameChunks(FrameChunks* chunks, ComposeReport* report) {
  ReportedRelease(report, chunks->plain);
  ReportedRelease(report, chunks->multisampled);
  *chunks = FrameChunks{};
}

bool WriteImageThroughChunks(PlatformDevice* device, const FrameChunks& chunks,
                             const FrameRows& rows, const ImageSource& image,
                             PlatformSurface* first, ComposeReport* report) {
  const int32_t width = static_cast<int32_t>(FrameWidth(rows));
  for (uint32_t start = image.start; start < image.end; start += chunks.rows) {
    // Comparing the rows left, rather than start + chunks.rows with the end, cannot overflow.
    const uint32_t end = image.end - start < chunks.rows ? image.end : start + chunks.rows;
    // The same rows, the chunk's first at the plain target's row 0.
    FrameRows inChunk = rows;
    // The negative top shifts absolute frame rows into the chunk while the row map keeps its
    // indices. With start 273, frame row 280 lands at -273 + 280 = 7.
    inChunk.frame = Rect{0, -static_cast<int32_t>(start), width,
                         static_cast<int32_t>(chunks.rows) - static_cast<int32_t>(start)};
    // Gathered rows count from the image's own start: an image starting at 20 has frame row 293 in
    // source row 273.
    const bool copied = image.gathered
                            ? CopyGatheredRows(device, image.surface, start - image.start,
                                               chunks.plain, inChunk, start, end, report)
                            : CopyMappedRows(device, image.surface, image.rect, chunks.plain,
                                             inChunk, start, end, report);
    // Only rows filled in this pass are copied on; in a short last chunk the rows below still hold
    // the previous chunk.
    const Rect chunk{0, 0, width, static_cast<int32_t>(end - start)};
    const Point origin{0, 0};
    const Point at{rows.frame.left, rows.frame.top + static_cast<int32_t>(start)};
    if (!copied ||
        ReportedCopyRect(report, device, chunks.plain, &chunk, chunks.multisampled, &origin) !=
            PLATFORM_D3D_OK ||
        ReportedCopyRect(report, device, chunks.multisampled, &chunk, first, &at) !=
            PLATFORM_D3D_OK) {
      return false;
    }
  }
  return true;
}
