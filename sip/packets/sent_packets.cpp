// The sent-packets table and the hash of the keyed tables.

#include "sip/packets/sent_packets.h"

#include <cstdint>
#include <cstring>
#include <utility>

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

list<int> sent_packets::ids_with_call_id(const hashed_key& call_id) const {
  list<int> ids;
  for (const pending_packet* p : with_call_id(call_id))
    if (p->call_id() == call_id.text) ids.push_back(p->id);
  return ids;
}

const sip_message& pending_packet::no_message() {
  static const sip_message kNone;
  return kNone;
}

sip_message& pending_packet::whole_message() {
  if (message_) return *message_.get();
  sip_message& m = message_.emplace();
  if (const request_marks* k = marks_.get()) {
    m.is_request = k->is_request;
    m.identity = k->identity;
    m.ignore_dirty_host = k->ignore_dirty_host;
    m.method = k->method;
    m.call_id = k->call_id;
    m.cseq_number = k->cseq_number;
    m.cseq_method = k->cseq_method;
    m.from.tag = k->from_tag;
    m.branch = k->branch;
    m.gui_call_id = k->gui_call_id;
    marks_.reset();
  }
  return m;
}

void pending_packet::set_message(const sip_message& m) {
  if (message_) *message_.get() = m;
  else message_.emplace(m);
  marks_.reset();
}

void pending_packet::set_message(sip_message&& m) {
  if (message_) *message_.get() = std::move(m);
  else message_.emplace(std::move(m));
  marks_.reset();
}

void keep_request_marks(pending_packet& packet) {
  if (const sip_message* m = packet.message_.get()) {
    request_marks& k = packet.marks_.emplace();
    k.is_request = m->is_request;
    k.identity = m->identity;
    k.ignore_dirty_host = m->ignore_dirty_host;
    k.method = m->method;
    k.call_id = m->call_id;
    k.cseq_number = m->cseq_number;
    k.cseq_method = m->cseq_method;
    k.from_tag = m->from.tag;
    k.branch = m->branch;
    k.gui_call_id = m->gui_call_id;
    packet.message_.reset();
  }
  packet.submitted.reset();
  packet.wire_text = str();
  packet.retransmit_timer.reset();
}
