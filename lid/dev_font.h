#pragma once
// The display's text glyphs: 5x7 pixels and a descender row in a 6x9 cell.

#include <cstdint>

// Five column bytes of the glyph of `code`, bit 0 the top row, bit 7 the
// descender row below the base line.
// Code 255 is a full block (the progress bar); codes without a glyph give
// an empty box.
const uint8_t* lcd_glyph(int code);
