/*
 * Works out what a display frame looks like under a slot's bands, as a picture and as words, and
 * parses the frame size typed for it. ScaledFrame takes each frame row from one of two test cards,
 * as FrameRowSource directs, and has ScaleImage shrink the result. FrameDescription applies the
 * same FrameIsComposed test and the same layout call, so picture and words agree. ParseFrameSize
 * sets the limit on the sides that ScaledFrame's row map relies on.
 */
#include "tools/settings/frame_picture.h"

#include <vector>

#include "compose/layout.h"
#include "compose/row_map.h"
#include "tools/common/test_card.h"

namespace {

// ScaledFrame indexes a row map of ROW_MAP_CAPACITY entries by frame row, so a taller frame would
// run past its end.
constexpr uint32_t kMaxSide = ROW_MAP_CAPACITY;

std::string Rows(uint32_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

}  // namespace

bool FrameIsComposed(const FrameSettings& frame) {
  // Added in 64 bits, since 32-bit addition could wrap: a top of 4294967295 and a middle of 1
  // would come to 0 and seem to fit. A sum equal to the height still counts as composed.
  return uint64_t{frame.top} + frame.middle + frame.bottom <= frame.height;
}

int FrameRowSource(const FrameSettings& frame, const uint32_t* rowMap, uint32_t row,
                   uint32_t* sourceRow) {
  // This branch does not read rowMap, so ScaledFrame may leave the map unbuilt for such a frame.
  if (!FrameIsComposed(frame)) {
    *sourceRow = row;
    return TEST_CARD_LEFT;
  }
  const OverUnderLayout layout =
      ComputeOverUnderLayout(frame.height, frame.top, frame.middle, frame.bottom);
  const bool upper = row >= frame.top && row < layout.middleStart;
  const bool lower = row >= layout.lowerStart && row < layout.bottomStart;
  // A row in neither range is a band row, and sourceRow is left untouched. After this, upper alone
  // tells the halves apart: with leftOnTop false, a lower row compares false with false and gives
  // the left eye.
  if (!upper && !lower) return -1;
  *sourceRow = rowMap[row];
  // The first surface holds the left eye; LeftOnTop puts it in the upper half.
  return upper == frame.leftOnTop ? TEST_CARD_LEFT : TEST_CARD_RIGHT;
}

// Adds the covered source rows into one sum per column and channel first, then adds the covered
// columns of those sums for each target pixel. With a target side of 0 the loops that divide by it
// do not run.
RgbImage ScaleImage(const RgbImage& image, uint32_t width, uint32_t height) {
  RgbImage out{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
  if (image.width == 0 || image.height == 0) return out;
  std::vector<uint32_t> sums(size_t{image.width} * 3);
  for (uint32_t y = 0; y < height; ++y) {
    // Scaling 1080 rows to 210, target row 6 covers source rows 30 to 35: 6480 / 210 gives 30 and
    // 7560 / 210 gives 36, which is also where row 7 starts.
    uint32_t y0 = uint32_t(uint64_t{y} * image.height / height);
    uint32_t y1 = uint32_t(uint64_t{y + 1} * image.height / height);
    // When enlarging, a range can be empty, and count would be 0 as a divisor. Scaling 2 rows to 4
    // reads rows 0, 0, 1, 1.
    if (y1 <= y0) y1 = y0 + 1;
    std::fill(sums.begin(), sums.end(), 0);
    for (uint32_t sy = y0; sy < y1; ++sy) {
      const uint8_t* row = image.pixels.data() + size_t{sy} * image.width * 3;
      for (size_t i = 0; i < sums.size(); ++i) sums[i] += row[i];
    }
    uint8_t* target = out.pixels.data() + size_t{y} * width * 3;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t x0 = uint32_t(uint64_t{x} * image.width / width);
      uint32_t x1 = uint32_t(uint64_t{x + 1} * image.width / width);
      if (x1 <= x0) x1 = x0 + 1;
      const uint32_t count = (x1 - x0) * (y1 - y0);
      for (uint32_t c = 0; c < 3; ++c) {
        uint64_t sum = 0;
        for (uint32_t sx = x0; sx < x1; ++sx) sum += sums[size_t{sx} * 3 + c];
        // Half of count is added to round to nearest: a sum of 11 over 4 pixels gives 13 / 4 = 3,
        // not 2.
        target[size_t{x} * 3 + c] = uint8_t((sum + count / 2) / count);
      }
    }
  }
  return out;
}

RgbImage ScaledFrame(const FrameSettings& frame, uint32_t width, uint32_t height) {
  // Drawn once per frame size: the picture is redrawn at every keystroke.
  static RgbImage cards[2];
  // Both cards are replaced together, so checking the first is enough. The cache has no lock:
  // calls must stay on one thread.
  if (cards[0].width != frame.width || cards[0].height != frame.height) {
    cards[0] = MakeTestCard(TEST_CARD_LEFT, frame.width, frame.height);
    cards[1] = MakeTestCard(TEST_CARD_RIGHT, frame.width, frame.height);
  }
  std::vector<uint32_t> rowMap(ROW_MAP_CAPACITY);
  if (FrameIsComposed(frame)) {
    BuildRowMap(rowMap.data(), frame.height, ROW_MAP_CAPACITY, frame.top, frame.middle,
                frame.bottom);
  }
  // The pixels start at zero, which is why the rows skipped below come out black.
  RgbImage composed{frame.width, frame.height,
                    std::vector<uint8_t>(size_t{frame.width} * frame.height * 3)};
  const size_t stride = size_t{frame.width} * 3;
  for (uint32_t row = 0; row < frame.height; ++row) {
    uint32_t sourceRow = 0;
    const int eye = FrameRowSource(frame, rowMap.data(), row, &sourceRow);
    if (eye < 0) continue;  // black
    const uint8_t* source = cards[eye].pixels.data() + sourceRow * stride;
    std::copy(source, source + stride, composed.pixels.begin() + ptrdiff_t(row * stride));
  }
  return ScaleImage(composed, width, height);
}

std::string FrameDescription(const FrameSettings& frame) {
  std::string text =
      "Frame " + std::to_string(frame.width) + " x " + std::to_string(frame.height) + "\r\n";
  if (!FrameIsComposed(frame)) {
    const uint64_t bands = uint64_t{frame.top} + frame.middle + frame.bottom;
    return text + "\r\nThe bands add up to " + std::to_string(bands) + " rows, more than " +
           std::to_string(frame.height) + ": the plug-in leaves frames of " +
           std::to_string(frame.height) + " rows unchanged (shown: the left eye as it comes).";
  }
  const OverUnderLayout layout =
      ComputeOverUnderLayout(frame.height, frame.top, frame.middle, frame.bottom);
  const char* upper = frame.leftOnTop ? "left eye" : "right eye";
  const char* lower = frame.leftOnTop ? "right eye" : "left eye";
  text += "\r\nTop band: " + Rows(frame.top) + "\r\n";
  text += "Upper half: " + std::string(upper) + ", " + Rows(layout.upperRows) + "\r\n";
  text += "Middle band: " + Rows(frame.middle) + "\r\n";
  text += "Lower half: " + std::string(lower) + ", " + Rows(layout.lowerRows) + "\r\n";
  text += "Bottom band: " + Rows(frame.bottom);
  return text;
}

std::string ParseFrameSize(const std::string& text, uint32_t* width, uint32_t* height) {
  const std::string why =
      "the frame size must be WIDTHxHEIGHT, for example 1920x1080, not '" + text + "'";
  size_t at = 0;
  auto skipSpaces = [&] {
    while (at < text.size() && text[at] == ' ') ++at;
  };
  auto number = [&](uint64_t* value) {
    const size_t start = at;
    *value = 0;
    // Six digits at most keep the value below 1000000, so it cannot overflow. A seventh digit
    // makes the number fail as a whole.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 6) {
      *value = *value * 10 + uint64_t(text[at] - '0');
      ++at;
    }
    return at > start && !(at < text.size() && text[at] >= '0' && text[at] <= '9');
  };
  uint64_t w = 0;
  uint64_t h = 0;
  skipSpaces();
  if (!number(&w)) return why;
  skipSpaces();
  if (at >= text.size() || (text[at] != 'x' && text[at] != 'X')) return why;
  ++at;
  skipSpaces();
  if (!number(&h)) return why;
  skipSpaces();
  // Lets "1920x1080 (primary display)" through, the form of the settings window's first list item.
  // A space after the closing parenthesis is refused.
  if (at < text.size() && (text[at] != '(' || text.back() != ')')) return why;
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) {
    return "each side of the frame must be 1 to " + std::to_string(kMaxSide) + " pixels, not " +
           std::to_string(w) + "x" + std::to_string(h);
  }
  *width = uint32_t(w);
  *height = uint32_t(h);
  return "";
}
