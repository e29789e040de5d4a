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

const str& default_failure_reason() {
  static const str kNotFound("Not Found");
  return kNotFound;
}

void sent_packets::unfile_call(pending_packet& packet) {
  list<pending_packet*>& calls = by_call_[nocase_hash(packet.call_index_key) % kCallBuckets];
  for (auto k = calls.begin(); k.valid(); ++k)
    if (*k == &packet) {
      calls.erase(k);
      return;
    }
}

void sent_packets::index(pending_packet& packet) {
  file(packet, packet.message.call_id);
  unfile_call(packet);
  packet.call_index_key = packet.message.gui_call_id;
  by_call_[nocase_hash(packet.call_index_key) % kCallBuckets].push_back(&packet);
}

void sent_packets::erase(int id) {
  pending_packet* packet = find(id);
  if (packet == nullptr) return;
  unfile_call(*packet);
  arrival_table::erase(id);
}

void sent_packets::clear() {
  for (auto& b : by_call_) b.clear();
  arrival_table::clear();
}

list<int> sent_packets::ids_with_call_id(const str& call_id) const {
  list<int> ids;
  for (const pending_packet* p : with_call_id(call_id))
    if (p->message.call_id == call_id) ids.push_back(p->id);
  return ids;
}
