#pragma once
// Writing one-bit BMP files: 40-byte information header, two palette
// entries (0 black, 1 white), pixel rows bottom-up, each padded to 32 bits.

#include "core/list.h"
#include "core/str.h"

// The 62 bytes before the pixel data.
str bmp_header(int width, int height, int pixel_bytes);
// A picture whose dark pixels are given as y * width + x.
str bmp_from_pixels(int width, int height, const list<int>& dark_pixels);
// A picture drawn as text rows, '#' for a dark pixel.
str bmp_from_rows(const char* const* rows, int width, int height);
