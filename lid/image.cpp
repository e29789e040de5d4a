// The downloaded image file, its blocks and its signature.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crypto/digest.h"
#include "crypto/rsa.h"
#include "crypto/rsa_encode.h"
#include "lid/identity.h"
#include "lid/lidutil.h"
#include "lid/settings_files.h"
#include "lid/update.h"
#include "platform/platform.h"

namespace {

constexpr int kHeader = 16;
constexpr int kMinBlockData = 1024;
constexpr int kMaxText = 64;
// Longer than any RSA signature (a 65536-bit key).
constexpr int kMaxSignature = 8192;
constexpr int kPiece = 65536;
// Where the download is written; removed again as soon as it is open.
constexpr const char* kImagePath = "/tmp/swupd_image";

uint32_t be32_at(const str& s, int i) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    int at = i + k;
    v = v << 8 | (at >= 0 && at < s.length() ? static_cast<unsigned char>(s.data()[at]) : 0u);
  }
  return v;
}

// A NUL-terminated printable text from `at`; false when there is none.
bool text_at(const str& s, int& at, int end, str& out) {
  int start = at;
  while (at < end && s.data()[at] != '\0') {
    unsigned char c = static_cast<unsigned char>(s.data()[at]);
    if (c < 0x20 || c > 0x7e || at - start >= kMaxText) return false;
    ++at;
  }
  if (at >= end) return false;
  out = s.substr(start, at - start);
  ++at;
  return true;
}

bool version_ok(const str& v) {
  if (v.empty()) return false;
  for (int i = 0; i < v.length(); ++i) {
    char c = v[i];
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  }
  return true;
}

}  // namespace

image_file::~image_file() {
  if (fd_ >= 0) close(fd_);
}

bool image_file::open_new() {
  make_parent_dirs(kImagePath);
  std::string path = platform_path(kImagePath);
  unlink(path.c_str());
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    lid_log(3, "Update: no file for the image: %s\n", strerror(errno));
    return false;
  }
  unlink(path.c_str());
  size_ = 0;
  return true;
}

bool image_file::append(const char* bytes, int n) {
  int done = 0;
  while (done < n) {
    ssize_t w = pwrite(fd_, bytes + done, static_cast<size_t>(n - done), size_ + done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      lid_log(3, "Update: writing the image failed: %s\n", strerror(w < 0 ? errno : ENOSPC));
      return false;
    }
    done += static_cast<int>(w);
  }
  size_ += n;
  return true;
}

bool image_file::read(int offset, char* out, int n) const {
  if (offset < 0 || n < 0 || offset > size_ || n > size_ - offset) return false;
  int done = 0;
  while (done < n) {
    ssize_t r = pread(fd_, out + done, static_cast<size_t>(n - done), offset + done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<int>(r);
  }
  return true;
}

str image_file::text(int offset, int n) const {
  if (offset < 0 || offset >= size_ || n <= 0) return str();
  if (n > size_ - offset) n = size_ - offset;
  str out;
  each_piece(offset, n, n, [&out](const char* bytes, int count) {
    out.append(bytes, count);
    return true;
  });
  return out;
}

bool image_block_header(const image_file& image, int offset, int size, image_block& block, int& remaining) {
  if (size <= kMinBlockData) return false;
  str head = image.text(offset, 12);
  block.checksum = be32_at(head, 0);
  block.length = be32_at(head, 4);
  block.type = be32_at(head, 8);
  block.offset = offset + kHeader;
  remaining = size - kHeader;
  return true;
}

bool image_block_checksum_ok(const image_file& image, const image_block& block, int remaining) {
  // A declared length beyond the data is a checksum failure.
  if (block.length > static_cast<uint32_t>(remaining)) return false;
  int bytes = static_cast<int>(block.length / 4 * 4);
  uint32_t sum = 0;
  bool read = image.each_piece(block.offset, bytes, kPiece, [&sum](const char* p, int n) {
    for (int i = 0; i < n; i += 4)
      sum += static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << 24 |
             static_cast<uint32_t>(static_cast<unsigned char>(p[i + 1])) << 16 |
             static_cast<uint32_t>(static_cast<unsigned char>(p[i + 2])) << 8 | static_cast<unsigned char>(p[i + 3]);
    return true;
  });
  return read && sum == block.checksum;
}

namespace {

// SHA-256 over the model and version texts and every byte after the
// signature block.
bool signed_digest(const image_file& image, const str& texts, int end, str& digest) {
  sha256_stream stream;
  stream.update(texts.data(), static_cast<size_t>(texts.length()));
  bool read = image.each_piece(end, image.size() - end, kPiece, [&stream](const char* p, int n) {
    stream.update(p, static_cast<size_t>(n));
    return true;
  });
  digest = stream.digest();
  return read;
}

}  // namespace

int image_check_signature(const image_file& image, str& version, str& error) {
  str head = image.text(0, kHeader);
  if (head.length() < kHeader || be32_at(head, 8) != kImageSignature) {
    error = "unsigned image";
    return -1;
  }
  image_block block;
  block.checksum = be32_at(head, 0);
  block.length = be32_at(head, 4);
  block.type = kImageSignature;
  block.offset = kHeader;
  if (!image_block_checksum_ok(image, block, image.size() - kHeader)) {
    error = "CRC error";
    return -1;
  }
  int length = static_cast<int>(block.length);
  // Model and version, each at most kMaxText characters and a NUL.
  str texts = image.text(kHeader, length < 2 * (kMaxText + 1) ? length : 2 * (kMaxText + 1));
  int at = 0;
  str model;
  if (!text_at(texts, at, texts.length(), model) || !text_at(texts, at, texts.length(), version) ||
      !version_ok(version)) {
    error = "wrong image";
    return -1;
  }
  if (!model.equals(str(lid::kModel), true)) {
    lid_log(3, "Update: image for model %s refused\n", model.c_str());
    error = "wrong model";
    return -1;
  }
  rsa_key key;
  if (!rsa_public_key_from_text(get_setting("firmware_public_key"), key)) {
    lid_log(3, "Update: no usable firmware_public_key, image refused\n");
    error = "no update key";
    return -1;
  }
  int end = kHeader + length;
  str digest;
  bool verified = length - at <= kMaxSignature && signed_digest(image, texts.left(at), end, digest) &&
                  rsa_verify_pkcs1(image.text(kHeader + at, length - at), digest, "sha256", key);
  if (!verified) {
    lid_log(3, "Update: image signature does not verify\n");
    error = "bad signature";
    return -1;
  }
  lid_log(5, "Update: signed image of %s version %s\n", model.c_str(), version.c_str());
  return end;
}
