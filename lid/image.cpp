// Firmware image blocks and the image signature.

#include "crypto/digest.h"
#include "crypto/rsa.h"
#include "crypto/rsa_encode.h"
#include "lid/identity.h"
#include "lid/lidutil.h"
#include "lid/settings_files.h"
#include "lid/update.h"

namespace {

constexpr int kHeader = 16;
constexpr int kMinBlockData = 1024;
constexpr int kMaxText = 64;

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

bool image_block_header(const str& data, int offset, int size, image_block& block, int& remaining) {
  if (size <= kMinBlockData) return false;
  block.checksum = be32_at(data, offset);
  block.length = be32_at(data, offset + 4);
  block.type = be32_at(data, offset + 8);
  block.offset = offset + kHeader;
  remaining = size - kHeader;
  return true;
}

bool image_block_checksum_ok(const str& data, const image_block& block, int remaining) {
  // A declared length beyond the data is a checksum failure.
  if (block.length > static_cast<uint32_t>(remaining)) return false;
  uint32_t words = block.length / 4;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < words; ++i) sum += be32_at(data, block.offset + static_cast<int>(4 * i));
  return sum == block.checksum;
}

int image_check_signature(const str& data, str& version, str& error) {
  if (data.length() < kHeader || be32_at(data, 8) != kImageSignature) {
    error = "unsigned image";
    return -1;
  }
  image_block block;
  block.checksum = be32_at(data, 0);
  block.length = be32_at(data, 4);
  block.type = kImageSignature;
  block.offset = kHeader;
  if (!image_block_checksum_ok(data, block, data.length() - kHeader)) {
    error = "CRC error";
    return -1;
  }
  int end = kHeader + static_cast<int>(block.length);
  int at = kHeader;
  str model;
  if (!text_at(data, at, end, model) || !text_at(data, at, end, version) || !version_ok(version)) {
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
  str signature = data.substr(at, end - at);
  str signed_part = data.substr(kHeader, at - kHeader) + data.substr(end);
  if (!rsa_verify_pkcs1(signature, sha256_digest(signed_part), "sha256", key)) {
    lid_log(3, "Update: image signature does not verify\n");
    error = "bad signature";
    return -1;
  }
  lid_log(5, "Update: signed image of %s version %s\n", model.c_str(), version.c_str());
  return end;
}
