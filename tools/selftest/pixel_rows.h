// Pictures in the three surface formats the self-test composes in, held as
// tightly packed rows: encoding the test card, decoding a frame for the
// PNG, and which bits of a pixel each format keeps.
#pragma once

#include <windows.h>
// windows.h first: the Direct3D 8 header relies on its types.
#include <d3d8.h>

#include <cstdint>

#include "tests/support/reference_frame.h"
#include "tools/common/png_write.h"

// "X8R8G8B8", "R5G6B5", "X1R5G5B5", or the number for any other format.
const char* FormatName(D3DFORMAT format);

// Bytes a pixel takes: 4 for X8R8G8B8, 2 for the 16-bit formats.
uint32_t FormatBytes(D3DFORMAT format);

// The bits of a pixel that hold colour. The others (X8R8G8B8's top byte,
// X1R5G5B5's top bit) are not the plug-in's to keep: a runtime may give
// them back as anything.
uint32_t FormatColourBits(D3DFORMAT format);

// Pixel `x` of row `y`, little-endian.
uint32_t PixelAt(const SurfaceImage& image, uint32_t x, uint32_t y);

// First row of a `width`-pixel frame where a pixel's `colourBits` differ;
// 0 for pictures of different sizes, -1 when none does.
int64_t FirstDifferentPixelRow(const SurfaceImage& actual, const SurfaceImage& expected,
                               uint32_t width, uint32_t height, uint32_t colourBits);

// `picture` in `format` (each channel's top bits, as the plug-in's own
// encoding), rows of width x FormatBytes bytes.
SurfaceImage EncodePicture(const RgbImage& picture, D3DFORMAT format);

// The frame back as 8-bit RGB, channels of fewer bits widened by repeating
// their top bits.
RgbImage DecodePicture(const SurfaceImage& image, uint32_t width, uint32_t height,
                       D3DFORMAT format);
