#include "compose/copy_rows_on_cpu.h"

#include <cstddef>
#include <cstring>

#include "compose/reported_calls.h"

// Streaming stores of 32 bytes, where the processor has them: on machines
// measured, 16-byte streaming stores of a 4K frame were slower than plain
// copies. Only 64-bit builds: the 32-bit Windows build keeps plain copies,
// its compiler not aligning stack slots of 32-byte vectors there.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZQK_STREAMING_STORES 1
#include <immintrin.h>
#else
#define ZQK_STREAMING_STORES 0
#endif

namespace {

// Address of column `x`, row `y` of the surface.
uint8_t* PixelAt(const LockedPixels& pixels, int64_t x, int64_t y) {
  return pixels.bits + static_cast<ptrdiff_t>(pixels.pitch) * y +
         static_cast<ptrdiff_t>(x) * pixels.bytesPerPixel;
}

size_t RowBytes(const LockedPixels& pixels, const FrameRows& rows) {
  return size_t{FrameWidth(rows)} * pixels.bytesPerPixel;
}

// The pixels a lock answered with, when it answered 0.
bool Locked(int32_t status, const LockedRect& locked, uint32_t bytesPerPixel,
            LockedPixels* pixels) {
  if (status != PLATFORM_D3D_OK) return false;
  *pixels = LockedPixels{static_cast<uint8_t*>(locked.bits), locked.pitch, bytesPerPixel};
  return true;
}

// Rows of a frame are written once and not read again in the call. A frame
// of more bytes than this (3840 x 2160 at 32 bits is 33 MB, 1920 x 1080 is
// 8 MB) has, with the surface it is read from, a working set past most
// last-level caches: its rows then go straight to memory with streaming
// stores, instead of first reading every destination line into the cache.
// A smaller frame stays in the cache with plain stores, which are faster.
constexpr size_t kStreamingFrameBytes = size_t{16} << 20;
constexpr size_t kStreamingRowBytes = 1024;

bool HasStreamingStores() {
#if ZQK_STREAMING_STORES
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool StreamsRows(const LockedPixels& pixels, const FrameRows& rows) {
  const size_t rowBytes = RowBytes(pixels, rows);
  const size_t frameRows = static_cast<size_t>(rows.frame.bottom - rows.frame.top);
  return rowBytes >= kStreamingRowBytes && rowBytes * frameRows > kStreamingFrameBytes &&
         HasStreamingStores();
}

#if ZQK_STREAMING_STORES
// Copies one row to a place it does not overlap with streaming stores.
__attribute__((target("avx2"))) void CopyRowStreaming(uint8_t* to, const uint8_t* from,
                                                      size_t bytes) {
  size_t done = (32 - reinterpret_cast<uintptr_t>(to) % 32) % 32;
  if (done > bytes) done = bytes;
  std::memcpy(to, from, done);
  for (; done + 128 <= bytes; done += 128) {
    const auto* source = reinterpret_cast<const __m256i*>(from + done);
    auto* destination = reinterpret_cast<__m256i*>(to + done);
    const __m256i a = _mm256_loadu_si256(source);
    const __m256i b = _mm256_loadu_si256(source + 1);
    const __m256i c = _mm256_loadu_si256(source + 2);
    const __m256i d = _mm256_loadu_si256(source + 3);
    _mm256_stream_si256(destination, a);
    _mm256_stream_si256(destination + 1, b);
    _mm256_stream_si256(destination + 2, c);
    _mm256_stream_si256(destination + 3, d);
  }
  std::memcpy(to + done, from + done, bytes - done);
}

// Streaming stores are weakly ordered: finished before any row is read
// again (the crossover row may read one the downward pass wrote) and before
// the surface is unlocked.
void FinishStreamingStores() { _mm_sfence(); }
#else
void CopyRowStreaming(uint8_t* to, const uint8_t* from, size_t bytes) {
  std::memcpy(to, from, bytes);
}
void FinishStreamingStores() {}
#endif

// Writes one frame row from another row, of the same surface or not.
void CopyRow(uint8_t* to, const uint8_t* from, size_t bytes, bool streaming) {
  if (!streaming) {
    std::memmove(to, from, bytes);
  } else if (to != from) {
    // Whole rows of one surface either are the same row or do not overlap.
    CopyRowStreaming(to, from, bytes);
  }
}

}  // namespace

bool LockPixels(PlatformSurface* surface, uint32_t pool, uint32_t bytesPerPixel,
                LockedPixels* pixels, ComposeReport* report) {
  LockedRect locked{};
  const int32_t status = ReportedLock(report, surface, pool, &locked);
  return Locked(status, locked, bytesPerPixel, pixels);
}

bool LockPixelsForReading(PlatformSurface* surface, uint32_t pool, uint32_t bytesPerPixel,
                          LockedPixels* pixels, ComposeReport* report) {
  LockedRect locked{};
  const int32_t status = ReportedLockForReading(report, surface, pool, &locked);
  return Locked(status, locked, bytesPerPixel, pixels);
}

void MoveFirstImageRows(const LockedPixels& first, const FrameRows& rows) {
  const Rect& f = rows.frame;
  const size_t bytes = RowBytes(first, rows);
  const bool streaming = StreamsRows(first, rows);
  for (uint32_t r = rows.crossover; r > rows.firstStart; --r) {
    CopyRow(PixelAt(first, f.left, f.top + int64_t{r} - 1),
            PixelAt(first, f.left, f.top + int64_t{rows.map[r - 1]}), bytes, streaming);
  }
  if (streaming) FinishStreamingStores();
  for (uint32_t r = rows.crossover; r < rows.firstEnd; ++r) {
    CopyRow(PixelAt(first, f.left, f.top + int64_t{r}),
            PixelAt(first, f.left, f.top + int64_t{rows.map[r]}), bytes, streaming);
  }
  if (streaming) FinishStreamingStores();
}

void CopyMappedRowsOnCpu(const LockedPixels& source, const Rect& sourceRect,
                         const LockedPixels& first, const FrameRows& rows, uint32_t start,
                         uint32_t end) {
  const size_t bytes = RowBytes(first, rows);
  const bool streaming = StreamsRows(first, rows);
  for (uint32_t r = start; r < end; ++r) {
    uint8_t* to = PixelAt(first, rows.frame.left, rows.frame.top + int64_t{r});
    const uint8_t* from = PixelAt(source, sourceRect.left, sourceRect.top + int64_t{rows.map[r]});
    if (streaming) {
      CopyRowStreaming(to, from, bytes);
    } else {
      std::memcpy(to, from, bytes);
    }
  }
  if (streaming) FinishStreamingStores();
}

void CopyGatheredRowsOnCpu(const LockedPixels& source, const LockedPixels& first,
                           const FrameRows& rows, uint32_t start, uint32_t end) {
  const size_t bytes = RowBytes(first, rows);
  for (uint32_t r = start; r < end; ++r) {
    std::memcpy(PixelAt(first, rows.frame.left, rows.frame.top + int64_t{r}),
                PixelAt(source, 0, r - start), bytes);
  }
}

void GatherMappedRowsOnCpu(const LockedPixels& source, const Rect& sourceRect,
                           const LockedPixels& gathered, const FrameRows& rows, uint32_t start,
                           uint32_t end) {
  const size_t bytes = RowBytes(gathered, rows);
  for (uint32_t r = start; r < end; ++r) {
    std::memcpy(PixelAt(gathered, 0, r - start),
                PixelAt(source, sourceRect.left, sourceRect.top + int64_t{rows.map[r]}), bytes);
  }
}
