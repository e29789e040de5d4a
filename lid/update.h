#pragma once
// Software update by lid at its start: the image is downloaded by HTTP or
// TFTP to a file, verified whole (signature, model, every block) before
// anything is erased, written to its flash partitions, and the outcome
// recorded. The file is written, checked and flashed in blocks.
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

// The downloaded image: written to a file as it arrives and read back in
// blocks, never held whole. The file is removed as soon as it is open, so
// nothing of a download stays behind.
class image_file {
 public:
  image_file() = default;
  ~image_file();
  image_file(const image_file&) = delete;
  image_file& operator=(const image_file&) = delete;

  // A fresh empty file; false when none can be made.
  bool open_new();
  bool append(const char* bytes, int n);
  int size() const { return size_; }
  // Exactly n bytes at offset into out; false past the end or on error.
  bool read(int offset, char* out, int n) const;
  // Up to n bytes at offset (fewer at the end).
  str text(int offset, int n) const;
  // f(bytes, count) over n bytes from offset, in pieces of at most `piece`
  // bytes (a multiple of 4 keeps 32-bit words whole); false when a read
  // fails or f returns false.
  template <typename F>
  bool each_piece(int offset, int n, int piece, F f) const;

 private:
  int fd_ = -1;
  int size_ = 0;
};

// The block header at `offset` of `size` remaining bytes; false when 1024
// bytes or less remain.
bool image_block_header(const image_file& image, int offset, int size, image_block& block, int& remaining);
bool image_block_checksum_ok(const image_file& image, const image_block& block, int remaining);
// The signature block checked against the key and the model; the offset of
// the first flash block, or -1 with the text to show.
int image_check_signature(const image_file& image, str& version, str& error);

// The file by HTTP (URLs beginning "http") or TFTP into `image`; false on
// failure.
bool fetch_file(const str& url, const str& server, bool show_errors, int reserve, image_file& image);
// A GET of the URL: the status of the response once it is whole (0 when it
// is not), a 200 body written to `body`.
int http_get(const str& url, const str& server, int reserve, image_file& body);
// Index after the header block (CR LF CR LF, else CR CR or LF LF); -1.
int http_header_end(const str& text);
// RFC 1350 read request in octet mode from server ("host[:port]", port 69
// by default) for the file named by the URL's path, into `image`; false on
// failure.
bool tftp_load_file(const str& url, const str& server, int reserve, image_file& image);

template <typename F>
bool image_file::each_piece(int offset, int n, int piece, F f) const {
  constexpr int kBuffer = 65536;
  char buffer[kBuffer];
  if (piece > kBuffer) piece = kBuffer;
  for (int done = 0; done < n; done += piece) {
    int count = n - done < piece ? n - done : piece;
    if (!read(offset + done, buffer, count) || !f(static_cast<const char*>(buffer), count)) return false;
  }
  return true;
}
