#pragma once
// RTP fixed header (RFC 3550, 5.1): decoding with a length check before
// every field, encoding of the header this phone sends (no CSRC, no
// extension), and the RFC 4571 length framing of RTP and RTCP over TCP.

#include <cstdint>

#include "core/list.h"
#include "core/list.h"
#include "core/str.h"

struct rtp_header {
  bool padding = false;
  bool extension = false;
  int csrc_count = 0;
  bool marker = false;
  int payload_type = 0;
  uint16_t sequence = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  int header_length = 12;  // fixed header, CSRC list and extension
  int payload_length = 0;  // without the padding
};

// False for anything that is not a complete version-2 RTP packet: shorter
// than 12 bytes, a CSRC list or extension running past the end, or a
// padding count larger than the payload.
[[nodiscard]] bool rtp_decode(const str& packet, rtp_header& out);

// The 12-byte header followed by the payload.
str rtp_encode(const rtp_header& header, const str& payload);

uint16_t load_u16(const char* p);
uint32_t load_u32(const char* p);
void append_u16(str& out, uint16_t v);
void append_u32(str& out, uint32_t v);
// SSRC as the four bytes the stream description carries, and back.
str ssrc_bytes(uint32_t ssrc);
uint32_t ssrc_from_bytes(const str& bytes);  // 0 unless exactly 4 bytes

// RFC 4571: a 16-bit length in front of each packet.
str rfc4571_frame(const str& packet);
// Takes the next complete packet off the front of the buffer; false (and
// the buffer untouched) while the packet is incomplete. An empty framed
// packet is taken and returned empty.
bool rfc4571_next(str& buffer, str& packet);

// The receive buffer of a media TCP connection: takes every complete
// framed RTP or RTCP packet (version 2 after the length) into `media`; a
// buffer shorter than 6 bytes, or a packet not yet complete, is left for
// more data; bytes that are not framed media go whole into `other` (for
// phoneapp) and the buffer is emptied.
void tcp_media_split(str& buffer, list<str>& media, str& other);

// Whether a datagram looks like RTCP rather than RTP (RFC 5761, 4: payload
// type field 192 to 223 with the marker bit) when both share one port.
bool looks_like_rtcp(const str& packet);
