#include "snmp/snmp_ber.h"

namespace snmp_ber {

namespace {

unsigned byte_at(const str& s, int i) { return static_cast<unsigned char>(s.data()[i]); }

void append_base128(str& out, uint32_t v) {
  char tmp[5];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  while (n > 0) {
    --n;
    out.append(static_cast<char>(tmp[n] | (n > 0 ? 0x80 : 0)));
  }
}

}  // namespace

bool reader::next(int& tag, str& content, str* whole) {
  const int size = data_.length();
  int p = pos_;
  if (size - p < 2) return false;
  const unsigned t = byte_at(data_, p++);
  if ((t & 0x1F) == 0x1F) return false;  // multi-byte tags are not used here
  unsigned first = byte_at(data_, p++);
  long len = first;
  if (first & 0x80) {
    const int count = static_cast<int>(first & 0x7F);
    if (count == 0 || count > 4 || size - p < count) return false;
    len = 0;
    for (int i = 0; i < count; ++i) len = (len << 8) | byte_at(data_, p++);
  }
  if (len > size - p) return false;
  tag = static_cast<int>(t);
  content = data_.substr(p, static_cast<int>(len));
  if (whole != nullptr) *whole = data_.substr(pos_, p + static_cast<int>(len) - pos_);
  pos_ = p + static_cast<int>(len);
  return true;
}

str length(int n) {
  str out;
  if (n < 0x80) {
    out.append(static_cast<char>(n));
    return out;
  }
  char tmp[4];
  int count = 0;
  for (unsigned v = static_cast<unsigned>(n); v != 0; v >>= 8) tmp[count++] = static_cast<char>(v & 0xFF);
  out.append(static_cast<char>(0x80 | count));
  while (count > 0) out.append(tmp[--count]);
  return out;
}

str tlv(int tag, const str& content) {
  str out;
  out.append(static_cast<char>(tag));
  out.append(length(content.length()));
  out.append(content);
  return out;
}

bool decode_oid(const str& content, std::vector<uint32_t>& arcs) {
  arcs.clear();
  if (content.empty()) return false;
  uint64_t v = 0;
  bool open = false;
  for (int i = 0; i < content.length(); ++i) {
    const unsigned b = byte_at(content, i);
    v = (v << 7) | (b & 0x7F);
    if (v > 0xFFFFFFFFu) return false;
    open = (b & 0x80) != 0;
    if (open) continue;
    if (arcs.empty()) {
      const uint32_t first = v < 40 ? 0 : (v < 80 ? 1 : 2);
      arcs.push_back(first);
      arcs.push_back(static_cast<uint32_t>(v - 40 * first));
    } else {
      arcs.push_back(static_cast<uint32_t>(v));
    }
    v = 0;
  }
  return !open;
}

str encode_oid(const std::vector<uint32_t>& arcs) {
  str content;
  if (arcs.size() >= 2) {
    append_base128(content, arcs[0] * 40 + arcs[1]);
    for (size_t i = 2; i < arcs.size(); ++i) append_base128(content, arcs[i]);
  }
  return tlv(0x06, content);
}

}  // namespace snmp_ber
