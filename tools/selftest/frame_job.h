// What the frames and the time steps compose: the frame size, the slot and
// its settings as the plug-in loaded them, and the two eyes of the test card.
#pragma once

#include <cstdint>

#include "tests/support/reference_frame.h"
#include "tools/common/png_write.h"

class OwnLog;

struct FrameJob {
  uint32_t slot;
  uint32_t width;
  uint32_t height;
  uint32_t frames;  // timed repetitions of each case
  FrameSettings settings;
  bool bandsFit;  // false: the plug-in must refuse the frame
  const RgbImage* leftCard;
  const RgbImage* rightCard;
  // Both eyes in one frame-sized picture: the left eye in the left half,
  // the right eye in the right half (the last column black when the width
  // is odd).
  const RgbImage* sideBySideCard;
  // The plug-in's log of this run, read for the way each frame was composed.
  OwnLog* log;
};
