// Row loops that write one pixel value `count` times from `destination`.
// Destinations need no alignment. The per-format loops are plain pointer
// walks; FillRow picks memset when every byte of the pixel is the same (black
// in every format), which is the case the bands hit every frame, and otherwise
// doubles a small block of whole pixels that the walk wrote once.
#pragma once

#include <cstddef>
#include <cstdint>

void FillRow8(uint8_t* destination, size_t count, uint32_t value);
void FillRow16(uint8_t* destination, size_t count, uint32_t value);
void FillRow24(uint8_t* destination, size_t count, uint32_t value);
void FillRow32(uint8_t* destination, size_t count, uint32_t value);

// Writes `count` pixels of `byteWidth` bytes (1 to 4; 0 writes nothing).
void FillRow(uint8_t* destination, size_t count, uint32_t byteWidth, uint32_t value);
