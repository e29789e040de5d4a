#include "lid/media/rtp_packet.h"

uint16_t load_u16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>((u[0] << 8) | u[1]);
}

uint32_t load_u32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | u[3];
}

void append_u16(str& out, uint16_t v) {
  out.append(char(v >> 8));
  out.append(char(v));
}

void append_u32(str& out, uint32_t v) {
  out.append(char(v >> 24));
  out.append(char(v >> 16));
  out.append(char(v >> 8));
  out.append(char(v));
}

str ssrc_bytes(uint32_t ssrc) {
  str out;
  append_u32(out, ssrc);
  return out;
}

uint32_t ssrc_from_bytes(const str& bytes) {
  return bytes.length() == 4 ? load_u32(bytes.data()) : 0;
}

bool rtp_decode(const str& packet, rtp_header& out) {
  int n = packet.length();
  if (n < 12) return false;
  const char* p = packet.data();
  auto b0 = static_cast<unsigned char>(p[0]);
  auto b1 = static_cast<unsigned char>(p[1]);
  if ((b0 >> 6) != 2) return false;
  rtp_header h;
  h.padding = b0 & 0x20;
  h.extension = b0 & 0x10;
  h.csrc_count = b0 & 0x0f;
  h.marker = b1 & 0x80;
  h.payload_type = b1 & 0x7f;
  h.sequence = load_u16(p + 2);
  h.timestamp = load_u32(p + 4);
  h.ssrc = load_u32(p + 8);
  int offset = 12 + 4 * h.csrc_count;
  if (offset > n) return false;
  if (h.extension) {
    if (offset + 4 > n) return false;
    offset += 4 + 4 * load_u16(p + offset + 2);
    if (offset > n) return false;
  }
  int end = n;
  if (h.padding) {
    int pad = static_cast<unsigned char>(p[n - 1]);
    if (pad == 0 || pad > n - offset) return false;
    end -= pad;
  }
  h.header_length = offset;
  h.payload_length = end - offset;
  out = h;
  return true;
}

str rtp_encode(const rtp_header& header, const str& payload) {
  str out;
  out.append(char(0x80));
  out.append(char((header.marker ? 0x80 : 0) | (header.payload_type & 0x7f)));
  append_u16(out, header.sequence);
  append_u32(out, header.timestamp);
  append_u32(out, header.ssrc);
  out.append(payload);
  return out;
}

str rfc4571_frame(const str& packet) {
  str out;
  int n = packet.length() > 0xffff ? 0xffff : packet.length();
  append_u16(out, static_cast<uint16_t>(n));
  out.append(packet.data(), n);
  return out;
}

bool rfc4571_next(str& buffer, str& packet) {
  if (buffer.length() < 2) return false;
  int n = load_u16(buffer.data());
  if (buffer.length() < 2 + n) return false;
  packet = buffer.substr(2, n);
  buffer = buffer.substr(2 + n);
  return true;
}

bool looks_like_rtcp(const str& packet) {
  if (packet.length() < 2) return false;
  int pt = static_cast<unsigned char>(packet[1]);
  return pt >= 192 && pt <= 223;
}

void tcp_media_split(str& buffer, list<str>& media, str& other) {
  while (buffer.length() >= 6) {
    int n = load_u16(buffer.data());
    bool framed = (static_cast<unsigned char>(buffer[2]) >> 6) == 2 && n >= 8;
    if (!framed) {
      other.append(buffer);
      buffer = str();
      return;
    }
    str packet;
    if (!rfc4571_next(buffer, packet)) return;  // wait for the rest
    media.push_back(packet);
  }
}
