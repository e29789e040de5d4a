#include "support/pbm_fixture.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The next header number of a PBM, skipping blanks and comments.
bool next_number(const std::string& data, size_t& at, int& out) {
  while (at < data.size()) {
    if (data[at] == '#') {
      while (at < data.size() && data[at] != '\n') ++at;
    } else if (std::isspace(static_cast<unsigned char>(data[at]))) {
      ++at;
    } else {
      break;
    }
  }
  size_t start = at;
  while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) ++at;
  if (at == start || at - start > 6) return false;
  out = std::atoi(data.substr(start, at - start).c_str());
  return true;
}

std::string as_text(int width, int height, const std::string& pixels) {
  std::string out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out += pixels[static_cast<size_t>(y * width + x)] == '1' ? '#' : '.';
    out += '\n';
  }
  return out;
}

}  // namespace

bool read_pbm(const std::string& path, int& width, int& height, std::string& pixels) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string data = ss.str();
  if (data.size() < 2 || data[0] != 'P' || (data[1] != '1' && data[1] != '4')) return false;
  size_t at = 2;
  if (!next_number(data, at, width) || !next_number(data, at, height) || width <= 0 || height <= 0) return false;
  pixels.clear();
  if (data[1] == '1') {
    for (; at < data.size() && static_cast<int>(pixels.size()) < width * height; ++at)
      if (data[at] == '0' || data[at] == '1') pixels += data[at];
  } else {
    ++at;  // the one blank after the header
    int row_bytes = (width + 7) / 8;
    if (data.size() < at + static_cast<size_t>(row_bytes * height)) return false;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        unsigned char b = static_cast<unsigned char>(data[at + static_cast<size_t>(y * row_bytes + x / 8)]);
        pixels += (b & (0x80u >> (x % 8))) ? '1' : '0';
      }
  }
  return static_cast<int>(pixels.size()) == width * height;
}

bool write_pbm(const std::string& path, int width, int height, const std::string& pixels) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << "P1\n" << width << " " << height << "\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out << pixels[static_cast<size_t>(y * width + x)];
    out << "\n";
  }
  return static_cast<bool>(out);
}

::testing::AssertionResult frame_matches_pbm(const uint32_t* frame, const std::string& path, int x, int y) {
  frame_picture picture{frame};
  int width = 0;
  int height = 0;
  std::string expected;
  bool have = read_pbm(path, width, height, expected);
  const char* update = std::getenv("PHONE_UPDATE_PICTURES");
  if (!have && !(update != nullptr && std::string(update) == "1"))
    return ::testing::AssertionFailure() << "no reference picture " << path
                                         << " (PHONE_UPDATE_PICTURES=1 writes it)";
  if (!have) {
    width = 128 - x;
    height = 64 - y;
  }
  std::string actual;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) actual += picture.pixel(x + c, y + r) ? '1' : '0';
  if (update != nullptr && std::string(update) == "1") {
    if (!write_pbm(path, width, height, actual)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  if (actual == expected) return ::testing::AssertionSuccess();
  std::string actual_path = path.substr(0, path.size() - (path.size() > 4 ? 4 : 0)) + ".actual.pbm";
  write_pbm(actual_path, width, height, actual);
  return ::testing::AssertionFailure() << "the screen differs from " << path << " (actual picture in " << actual_path
                                       << ")\nexpected:\n"
                                       << as_text(width, height, expected) << "actual:\n"
                                       << as_text(width, height, actual);
}
