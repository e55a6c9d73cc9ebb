// The picture of the window: the test card's two eyes composed into one
// over/under frame by the plug-in's own layout and row map, scaled to fit,
// and the words that go beside it.
#pragma once

#include <cstdint>
#include <string>

#include "tools/common/png_write.h"

struct FrameSettings {
  uint32_t width;  // the frame, 1 to 4096 pixels each side
  uint32_t height;
  bool leftOnTop;
  uint32_t top;
  uint32_t middle;
  uint32_t bottom;
};

// True when the plug-in composes frames of this height with these bands; it
// leaves a frame unchanged when the bands add up to more than its height.
bool FrameIsComposed(const FrameSettings& frame);

// Where frame row `row` comes from: -1 for a black band row, else the eye
// (TEST_CARD_LEFT or TEST_CARD_RIGHT) and in `sourceRow` its row. A frame the
// plug-in leaves unchanged keeps the left eye's (the first surface's) rows.
int FrameRowSource(const FrameSettings& frame, const uint32_t* rowMap, uint32_t row,
                   uint32_t* sourceRow);

// The composed frame scaled to `width` x `height`: each pixel the average of
// the frame pixels it covers.
RgbImage ScaledFrame(const FrameSettings& frame, uint32_t width, uint32_t height);

// Averages `image` down (or repeats it up) to `width` x `height`.
RgbImage ScaleImage(const RgbImage& image, uint32_t width, uint32_t height);

// Each band's and each half's rows and which eye is where, one line each
// (CRLF between lines); for a frame the plug-in leaves unchanged, why.
std::string FrameDescription(const FrameSettings& frame);

// "WIDTHxHEIGHT" (x or X, spaces around it allowed, optionally followed by a
// remark in parentheses), each side 1 to 4096. Empty when it is, else why not.
std::string ParseFrameSize(const std::string& text, uint32_t* width, uint32_t* height);
