#pragma once
// Software update by lid at its start: the image is downloaded by HTTP or
// TFTP, verified whole (signature, model, every block) before anything is
// erased, written to its flash partitions, and the outcome recorded.
//
// Image: a signature block, then flash blocks. Every block is a 16-byte
// header (checksum: the sum modulo 2^32 of the payload's whole 32-bit
// big-endian words; payload length; type; unused) and its payload.
// - The signature block (type kImageSignature) comes first; its payload is
//   the model, a NUL, the version, a NUL and the RSA signature (PKCS#1
//   v1.5, SHA-256) over those two texts with their NULs followed by every
//   byte after the signature block. The public key is the setting
//   firmware_public_key (PEM or base64 DER); without one nothing is
//   flashed.
// - Flash blocks: 146 and 141 to /dev/mtd2 (firmware; 141 an image of the
//   factory system), 39 to /dev/mtd0 (boot image). The block whose payload
//   ends at the end of the data is the last.

#include <cstdint>

#include "core/str.h"

constexpr uint32_t kImageSignature = 0x51534947;  // "QSIG"
constexpr uint32_t kImageFirmware = 146;
constexpr uint32_t kImageFactory = 141;
constexpr uint32_t kImageBoot = 39;
// The largest image lid loads.
constexpr int kMaxImageBytes = 16 * 1024 * 1024;
// Updates started at boot without an outcome; then the update is given up.
constexpr int kMaxUpdateAttempts = 3;

// The update at start when update_host_f and firmware are set; ends in a
// restart of the board once an update was tried.
void check_update();
// Download, verification and flashing; true when the last block was
// written and the outcome recorded.
bool flash_image(const str& url, const str& server, int reserve);

struct image_block {
  int offset = 0;  // of the payload in the image
  uint32_t checksum = 0;
  uint32_t length = 0;
  uint32_t type = 0;
};

// The block header at `offset` of `size` remaining bytes; false when 1024
// bytes or less remain.
bool image_block_header(const str& data, int offset, int size, image_block& block, int& remaining);
bool image_block_checksum_ok(const str& data, const image_block& block, int remaining);
// The signature block checked against the key and the model; the offset of
// the first flash block, or -1 with the text to show.
int image_check_signature(const str& data, str& version, str& error);

// The file by HTTP (URLs beginning "http") or TFTP; empty on failure.
str fetch_file(const str& url, const str& server, bool show_errors, int reserve);
// The whole HTTP response as received; empty on failure.
str http_get(const str& url, const str& server, int reserve);
// Index after the header block (CR LF CR LF, else CR CR or LF LF); -1.
int http_header_end(const str& text);
// The length of the text once the whole message is there (Content-Length
// or the last chunk of a chunked body), else 0.
int http_message_length(const str& text);
// A chunked body decoded; false when it is malformed or incomplete.
bool http_decode_chunked(const str& body, str& out);
// RFC 1350 read request in octet mode from server ("host[:port]", port 69
// by default); the file named by the URL's path; empty on failure.
str tftp_load_file(const str& url, const str& server, int reserve);
