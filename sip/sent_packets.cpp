// The sent-packets table and the hash of the keyed tables.

#include "sip/sent_packets.h"

#include <cstdint>

unsigned nocase_hash(const str& text) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < text.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    h = (h ^ c) * 16777619u;
  }
  return h;
}

list<int> sent_packets::ids_with_call_id(const str& call_id) const {
  list<int> ids;
  for (const pending_packet* p : with_call_id(call_id))
    if (p->message.call_id == call_id) ids.push_back(p->id);
  return ids;
}
