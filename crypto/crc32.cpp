// CRC-32 of IEEE 802.3, table driven, eight bytes a round (slicing by 8).

#include <cstdint>
#include <cstring>

#include "crypto/digest.h"

namespace {

// Computes a CRC-32 from eight lookup tables. Table 0 advances the remainder by one byte, and
// table s adds s zero bytes after it, so crc32 can look up eight bytes independently and combine
// them with XOR, then finish the tail bytewise.
struct crc_tables {
  uint32_t t[8][256];
  crc_tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s)
      for (int i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xff];
  }
};

// Built on the first call and shared afterwards.
const crc_tables& tables() {
  static const crc_tables tab;
  return tab;
}

}  // namespace

unsigned crc32(const char* data, unsigned length) {
  if (data == nullptr || length == 0) return 0;
  const uint32_t(*t)[256] = tables().t;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
  uint32_t c = 0xffffffffu;
  for (; length >= 8; p += 8, length -= 8) {
    // The running CRC enters through the first four bytes. Byte 0 has seven bytes after it and so
    // uses t[7].
    uint32_t lo = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) ^ c;
    uint32_t hi = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    c = t[7][lo & 0xff] ^ t[6][(lo >> 8) & 0xff] ^ t[5][(lo >> 16) & 0xff] ^ t[4][lo >> 24] ^
        t[3][hi & 0xff] ^ t[2][(hi >> 8) & 0xff] ^ t[1][(hi >> 16) & 0xff] ^ t[0][hi >> 24];
  }
  for (; length > 0; ++p, --length) c = t[0][(c ^ *p) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}
