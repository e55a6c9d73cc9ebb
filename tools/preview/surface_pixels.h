// Moving an RGB picture into a surface of a given Direct3D 8 format and back,
// so the preview shows what that format keeps of the picture.
#pragma once

#include <cstdint>

#include "platform/software/software_host.h"
#include "tools/preview/png_read.h"

// The format code for a name such as "x8r8g8b8" or "R5G6B5" (any case), or 0
// for a name the preview does not know.
uint32_t PreviewFormatFromName(const char* name);

// The lower-case name of a format the preview knows, or "?".
const char* PreviewFormatName(uint32_t format);

// The names of every format the preview knows, separated by '|'.
const char* PreviewFormatList();

// Writes `image` into `surface` (same size; any format the preview knows).
// Colour formats take each channel's most significant bits, as the fill
// encodes colours, with alpha 0. The formats without colour hold a grey
// level, luma = (77 R + 150 G + 29 B + 128) / 256: P8 and the index byte of
// A8P8 as the palette index (alpha byte 0xFF), A8 as the alpha level.
void WriteRgbToSurface(const RgbImage& image, PlatformSurface* surface);

// Reads `surface` back as RGB. Channels of fewer than 8 bits are widened by
// repeating their bits, so full intensity stays 255; alpha is ignored. P8 and
// A8P8 are shown through a grey ramp palette (index i is grey i), A8 as grey.
RgbImage ReadRgbFromSurface(PlatformSurface* surface);
