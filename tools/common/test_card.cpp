/*
 * Paints a picture that shows which eye it is meant for, with a circle and a pixel ruler.
 * MakeTestCard lays the parts over each other, from the striped background to the ruler, so a
 * later part covers an earlier one and the order matters. Every pixel goes through Plot, which
 * drops those outside the picture, so the parts need no size checks of their own. Letters and
 * circle grow with the height, while stripes and ticks have fixed sizes in pixels.
 */
#include "tools/common/test_card.h"

namespace {

// 5 x 7 glyphs, one row per byte, bit 4 the leftmost column.
struct Glyph {
  char character;
  uint8_t rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
};

struct Colour {
  uint8_t r, g, b;
};

void Plot(RgbImage* image, int64_t x, int64_t y, Colour c) {
  // Signed 64-bit coordinates let a position left of or above the picture be seen as negative
  // here, before the conversion to size_t.
  if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
  uint8_t* p = image->pixels.data() + (size_t(y) * image->width + size_t(x)) * 3;
  p[0] = c.r, p[1] = c.g, p[2] = c.b;
}

void FillBox(RgbImage* image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Colour c) {
  // x1 and y1 are exclusive. Clipping in the loop bounds saves walking over pixels that Plot would
  // drop.
  for (int64_t y = y0 < 0 ? 0 : y0; y < y1 && y < image->height; ++y) {
    for (int64_t x = x0 < 0 ? 0 : x0; x < x1 && x < image->width; ++x) Plot(image, x, y, c);
  }
}

// Draws `text` with its top left corner at (x, y), each glyph pixel a
// `scale` x `scale` box. Returns the x past the last glyph.
int64_t DrawText(RgbImage* image, int64_t x, int64_t y, const char* text, int64_t scale, Colour c) {
  for (; *text != '\0'; ++text) {
    for (const Glyph& glyph : kGlyphs) {
      // A character without a glyph draws nothing but still moves x on, leaving a gap.
      if (glyph.character != *text) continue;
      for (int64_t row = 0; row < 7; ++row) {
        for (int64_t column = 0; column < 5; ++column) {
          // Column 0 tests bit 4, so a row of 0x10 sets only the leftmost column.
          if ((glyph.rows[row] >> (4 - column) & 1) == 0) continue;
          FillBox(image, x + column * scale, y + row * scale, x + (column + 1) * scale,
                  y + (row + 1) * scale, c);
        }
      }
    }
    // Five columns and an empty one between letters.
    x += 6 * scale;
  }
  return x;
}

}  // namespace

RgbImage MakeTestCard(TestCardEye eye, uint32_t width, uint32_t height) {
  RgbImage image{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
  const bool left = eye == TEST_CARD_LEFT;
  const Colour light = left ? Colour{60, 110, 220} : Colour{225, 90, 50};
  const Colour dark = left ? Colour{25, 55, 140} : Colour{150, 45, 25};
  const Colour white{255, 255, 255};
  const Colour yellow{255, 230, 60};
  const int64_t w = width;
  const int64_t h = height;

  for (int64_t y = 0; y < h; ++y) FillBox(&image, 0, y, w, y + 1, (y / 40) % 2 ? dark : light);

  // A circle, 4 pixels thick, of a third of the height in radius.
  const int64_t cx = w / 2;
  const int64_t cy = h / 2;
  const int64_t radius = h / 3;
  for (int64_t y = cy - radius - 4; y <= cy + radius + 4; ++y) {
    for (int64_t x = cx - radius - 4; x <= cx + radius + 4; ++x) {
      const int64_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      // Compares squares, which needs no root. With h = 480 the radius is 160, and squared
      // distances from 158 * 158 = 24964 to 162 * 162 = 26244 are drawn.
      if (d2 <= (radius + 2) * (radius + 2) && d2 >= (radius - 2) * (radius - 2)) {
        Plot(&image, x, y, yellow);
      }
    }
  }

  // The large letter: seven glyph rows in about half the height.
  const int64_t letterScale = h / 14 > 1 ? h / 14 : 1;
  // Half of the 5 x 7 glyph is taken off each way to centre it. For h = 480 the scale is 34 and
  // the letter 238 pixels tall.
  DrawText(&image, cx - letterScale * 5 / 2, cy - letterScale * 7 / 2, left ? "L" : "R",
           letterScale, white);

  const int64_t nameScale = h / 90 > 1 ? h / 90 : 1;
  const char* name = left ? "LEFT" : "RIGHT";
  // Six columns per letter and a margin of four, counted from the right edge: at 640 x 480 the
  // scale is 5 and "LEFT" starts at 640 - 120 - 20 = 500.
  DrawText(&image, w - nameScale * 6 * (left ? 4 : 5) - nameScale * 4, nameScale * 4, name,
           nameScale, white);

  // The ruler: ticks of 8, 16 and 28 pixels every 10, 50 and 100 rows.
  const int64_t labelScale = nameScale > 1 ? nameScale / 2 + 1 : 1;
  FillBox(&image, 0, 0, 2, h, white);
  for (int64_t y = 0; y < h; y += 10) {
    const int64_t length = y % 100 == 0 ? 28 : y % 50 == 0 ? 16 : 8;
    FillBox(&image, 0, y, length, y + 2, white);
    if (y % 100 == 0 && y > 0) {
      char label[12];
      int64_t n = y;
      int64_t at = 11;
      label[at] = '\0';
      // Digits come lowest first, so they are written backwards from the end; 300 begins at label
      // + 8.
      do {
        label[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
      } while (n > 0 && at > 0);
      // x = 32 clears the 28-pixel tick, and three glyph rows up puts the middle row of the digits
      // at the tick.
      DrawText(&image, 32, y - labelScale * 3, label + at, labelScale, white);
    }
  }
  return image;
}
