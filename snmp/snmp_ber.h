#pragma once
// The few BER forms the SNMP agent reads and writes. Reading is by view
// with every length checked against the data left.

#include <cstdint>
#include <vector>

#include "core/str.h"

namespace snmp_ber {

// A cursor over received bytes.
class reader {
 public:
  explicit reader(const str& data) : data_(data) {}
  bool at_end() const { return pos_ >= data_.length(); }
  // Reads one element: its tag, its content and (with `whole`) the element
  // with tag and length. False on a short or malformed element; the
  // cursor does not move then.
  bool next(int& tag, str& content, str* whole = nullptr);

 private:
  str data_;
  int pos_ = 0;
};

// A length in BER (short form below 128, else long form).
str length(int n);
// Tag, length and content.
str tlv(int tag, const str& content);

// The arcs of an OID's content bytes; false when malformed (an arc that
// runs past the end or beyond 32 bits, or empty content).
bool decode_oid(const str& content, std::vector<uint32_t>& arcs);
// An OID TLV of at least two arcs.
str encode_oid(const std::vector<uint32_t>& arcs);

}  // namespace snmp_ber
