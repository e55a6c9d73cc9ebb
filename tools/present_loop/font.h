// A small built-in bitmap font, 5 x 7 cells on a 6 x 8 grid, for the words
// the display check draws with the device itself (there is no text library
// for Direct3D 8 to rely on). Lower-case letters are drawn as capitals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t FONT_CELL_WIDTH = 6;   // glyph columns and the gap after them
constexpr uint32_t FONT_CELL_HEIGHT = 8;  // glyph rows and the gap below them

// A lit run of one glyph row: columns [x, x + length) of row y of the text,
// in font cells' pixels from the text's top-left corner.
struct FontRun {
  uint32_t x;
  uint32_t y;
  uint32_t length;
};

// Every lit run of `text` on one line; characters the font lacks show as '?'.
std::vector<FontRun> TextRuns(const std::string& text);

// The width of `text` in font pixels.
uint32_t TextWidth(const std::string& text);
