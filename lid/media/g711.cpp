#include "lid/media/g711.h"

namespace {
constexpr int kUlawBias = 0x84;
constexpr int kUlawClip = 32635;

int segment_of(int magnitude, int first_limit) {
  int segment = 0;
  for (int limit = first_limit; segment < 8 && magnitude > limit; limit = (limit << 1) | 1) ++segment;
  return segment;
}
}  // namespace

uint8_t linear_to_ulaw(int16_t sample) {
  int s = sample;
  int sign = s < 0 ? 0x80 : 0;
  int magnitude = s < 0 ? -s : s;
  if (magnitude > kUlawClip) magnitude = kUlawClip;
  magnitude += kUlawBias;
  // Segment: position of the highest set bit above bit 7.
  int segment = 0;
  for (int m = magnitude >> 8; m > 0; m >>= 1) ++segment;
  if (segment > 7) segment = 7;
  int mantissa = (magnitude >> (segment + 3)) & 0x0f;
  return static_cast<uint8_t>(~(sign | (segment << 4) | mantissa));
}

int16_t ulaw_to_linear(uint8_t code) {
  int u = ~code & 0xff;
  int t = ((u & 0x0f) << 3) + kUlawBias;
  t <<= (u & 0x70) >> 4;
  return static_cast<int16_t>((u & 0x80) ? kUlawBias - t : t - kUlawBias);
}

uint8_t linear_to_alaw(int16_t sample) {
  int s = sample >> 3;  // 13-bit magnitude range
  int mask;
  if (s >= 0) {
    mask = 0xd5;
  } else {
    mask = 0x55;
    s = -s - 1;
  }
  int segment = segment_of(s, 0x1f);
  int code;
  if (segment >= 8) {
    code = 0x7f;
  } else {
    code = segment << 4;
    code |= segment < 2 ? (s >> 1) & 0x0f : (s >> segment) & 0x0f;
  }
  return static_cast<uint8_t>(code ^ mask);
}

int16_t alaw_to_linear(uint8_t code) {
  int a = code ^ 0x55;
  int t = (a & 0x0f) << 4;
  int segment = (a & 0x70) >> 4;
  if (segment == 0) {
    t += 8;
  } else {
    t += 0x108;
    t <<= segment - 1;
  }
  return static_cast<int16_t>((a & 0x80) ? t : -t);
}
