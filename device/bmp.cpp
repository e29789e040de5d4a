// One-bit BMP images: reading them into the canvas's word rows, and
// writing them (bmp.h).

#include "core/log.h"
#include "device/bmp.h"
#include "device/canvas.h"

namespace {

constexpr int kMaxImageHeader = 1001;
constexpr int kMaxImageWidth = 10001;
constexpr int kMaxImageHeight = 101;

uint32_t le32(const str& data, int offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    int at = offset + i;
    v = (v << 8) | (at < data.length() ? static_cast<unsigned char>(data.data()[at]) : 0u);
  }
  return v;
}

}  // namespace

void Image::Load(const str& bmp) {
  width = height = words_per_row = 0;
  data.release();
  data.init();
  if (bmp.length() >= 1 && bmp.length() <= 14) {
    if (log_get_level(LOG_MOD_GUI) > 0) log_printf(LOG_ALERT, LOG_MOD_GUI, "Cannot load image");
    return;
  }
  long header = static_cast<int32_t>(le32(bmp, 14));
  long w = static_cast<int32_t>(le32(bmp, 18));
  long h = static_cast<int32_t>(le32(bmp, 22));
  if (!(header < kMaxImageHeader && w < kMaxImageWidth && h < kMaxImageHeight) || header < 0 || w < 0 || h < 0) {
    if (log_get_level(LOG_MOD_GUI) > 0)
      log_printf(LOG_ALERT, LOG_MOD_GUI, "Cannot load image with size %ld/%ld and length %ld", w, h, header);
    return;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  words_per_row = (width + 31) / 32;
  data = str(static_cast<char>(0x55), height * words_per_row * 4);
  if (data.empty()) return;
  char* out = data.data_mut();
  long offset = 14 + header + 8;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bmp.data());
  for (int i = 0; i < height; ++i) {
    int row = height - 1 - i;
    for (int j = 0; j < words_per_row; ++j) {
      if (offset + 4 > bmp.length()) return;
      uint32_t v = (static_cast<uint32_t>(in[offset]) << 24) | (static_cast<uint32_t>(in[offset + 1]) << 16) |
                   (static_cast<uint32_t>(in[offset + 2]) << 8) | in[offset + 3];
      v = ~v;
      char* p = out + (row * words_per_row + j) * 4;
      p[0] = static_cast<char>(v >> 24);
      p[1] = static_cast<char>(v >> 16);
      p[2] = static_cast<char>(v >> 8);
      p[3] = static_cast<char>(v);
      offset += 4;
    }
  }
}

str bmp_header(int width, int height, int pixel_bytes) {
  str bmp = "BM";
  auto put16 = [&bmp](unsigned v) {
    bmp.append(static_cast<char>(v & 0xff));
    bmp.append(static_cast<char>((v >> 8) & 0xff));
  };
  auto put32 = [&put16](unsigned v) {
    put16(v & 0xffff);
    put16(v >> 16);
  };
  put32(static_cast<unsigned>(62 + pixel_bytes));
  put32(0);
  put32(62);
  put32(40);
  put32(static_cast<unsigned>(width));
  put32(static_cast<unsigned>(height));
  put16(1);
  put16(1);
  put32(0);
  put32(static_cast<unsigned>(pixel_bytes));
  for (int i = 0; i < 4; ++i) put32(0);
  put32(0x00000000);  // entry 0: black
  put32(0x00ffffff);  // entry 1: white
  return bmp;
}

str bmp_from_pixels(int width, int height, const list<int>& dark_pixels) {
  int row_bytes = ((width + 31) / 32) * 4;
  str pixels(static_cast<char>(0xff), row_bytes * height);
  char* p = pixels.data_mut();
  for (int v : dark_pixels) {
    int x = v % width;
    int at = (height - 1 - v / width) * row_bytes + x / 8;
    p[at] = static_cast<char>(static_cast<unsigned char>(p[at]) & ~(0x80u >> (x % 8)));
  }
  return bmp_header(width, height, pixels.length()) + pixels;
}

str bmp_from_rows(const char* const* rows, int width, int height) {
  list<int> dark;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (rows[y][x] == '#') dark.push_back(y * width + x);
  return bmp_from_pixels(width, height, dark);
}
