#pragma once
// Screens compared with reference pictures: PBM files (plain P1 or raw P4)
// kept beside the tests. A comparison that fails writes the actual picture
// next to the expected one as <name>.actual.pbm and prints both as text;
// with PHONE_UPDATE_PICTURES=1 in the environment it writes the expected
// file instead (for a new or deliberately changed screen).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// A 128x64 frame in the canvas layout: 4 words a row, bit 31 leftmost,
// 1 dark.
struct frame_picture {
  const uint32_t* words;
  bool pixel(int x, int y) const {
    return x >= 0 && x < 128 && y >= 0 && y < 64 && (words[4 * y + x / 32] & (0x80000000u >> (x % 32))) != 0;
  }
};

// Compares the part of the frame whose top-left corner is (x, y) and whose
// size is the picture's with the PBM file at `path`.
::testing::AssertionResult frame_matches_pbm(const uint32_t* frame, const std::string& path, int x = 0, int y = 0);

// Reads a PBM file: false when it is missing or not a PBM.
bool read_pbm(const std::string& path, int& width, int& height, std::string& pixels);
// Writes a plain PBM; `pixels` holds '1' (dark) or '0' per pixel, row by row.
bool write_pbm(const std::string& path, int width, int height, const std::string& pixels);
