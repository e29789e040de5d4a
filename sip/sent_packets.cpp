// The sent-packets table and the hash of the keyed tables.

#include "sip/sent_packets.h"

#include <cstdint>
#include <cstring>

unsigned nocase_hash(const str& text) {
  // Eight bytes a step, each with bit 5 set: a letter and its other case
  // give the same value (so do a few other pairs, which only share a
  // bucket).
  constexpr uint64_t kFold = 0x2020202020202020ull;
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t h = 14695981039346656037ull;
  const char* p = text.data();
  int n = text.length();
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    h = (h ^ (w | kFold)) * kPrime;
    h ^= h >> 29;
  }
  for (; n > 0; --n, ++p) h = (h ^ (static_cast<unsigned char>(*p) | 0x20u)) * kPrime;
  h ^= h >> 32;
  return static_cast<unsigned>(h);
}

const str& default_failure_reason() {
  static const str kNotFound("Not Found");
  return kNotFound;
}

list<int> sent_packets::ids_with_call_id(const str& call_id) const {
  list<int> ids;
  for (const pending_packet* p : with_call_id(call_id))
    if (p->message.call_id == call_id) ids.push_back(p->id);
  return ids;
}

void keep_request_marks(pending_packet& packet) {
  const sip_message& m = packet.message;
  sip_message kept;
  kept.is_request = m.is_request;
  kept.method = m.method;
  kept.call_id = m.call_id;
  kept.cseq_number = m.cseq_number;
  kept.cseq_method = m.cseq_method;
  kept.from.tag = m.from.tag;
  kept.branch = m.branch;
  kept.identity = m.identity;
  kept.gui_call_id = m.gui_call_id;
  kept.ignore_dirty_host = m.ignore_dirty_host;
  packet.message = kept;
  packet.submitted.reset();
  packet.wire_text = str();
}
