// Server transaction memory: received messages are kept for the memory
// time so that retransmissions are recognised and answered, and the
// retransmissions of the phone's own packets stop when they are answered.

#include <cstdint>

#include "core/heap.h"
#include "core/log.h"
#include "sip/base/sip_tools.h"
#include "sip/sip.h"

namespace {

void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int id_of(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

// After a burst of calls the heap holds the freed messages' pages; they go
// back to the system once the tables have drained.
void release_drained_heap(sip& s) {
  if (heap_release_due(s.pending_packets.count() + s.received_packets.count(), s.table_mark)) release_free_heap();
}

// Received messages remembered at most: a flood of new requests (each
// kept for the memory time) costs no more than this; the oldest are
// forgotten first, so only their late retransmissions go unrecognised.
constexpr int kMaxReceivedPackets = 2048;

// 64 x T1, at least 32 s.
int memory_time_ms(const sip_config& config) {
  int m = 64 * get_sip_retry_t1(config);
  return m < 32000 ? 32000 : m;
}

// The RAck header: RSeq, CSeq number and method.
struct rack_value {
  str rseq, cseq, method;
  bool valid = false;
};

rack_value read_rack(const sip_message& prack) {
  rack_value r;
  str v = prack.get_header(str("RAck"), str()).trim();
  r.rseq = v.field(0, ' ');
  r.cseq = v.field(1, ' ');
  r.method = v.field(2, ' ');
  r.valid = r.rseq.is_number() && r.cseq.is_number() && !r.method.empty();
  return r;
}

}  // namespace

// --- the memory ---------------------------------------------------------------------

str received_memory::key_of(const sip_message& m) {
  str key;
  key.reserve(m.call_id.length() + m.cseq_number.length() + m.cseq_method.length() + 2);
  key.append(m.call_id);
  key.append(' ');
  key.append(m.cseq_number);
  key.append(' ');
  key.append(m.cseq_method);
  return key;
}

received_packet& received_memory::add(int id, const sip_message& message) {
  const str key = key_of(message);
  return add(id, message, hashed_key(key));
}

received_packet& received_memory::add(int id, const sip_message& message, const hashed_key& key) {
  zone_scope kept_for_its_lifetime;
  received_packet& r = arrival_table::add(id);
  r.mark = transaction_mark(message);
  file(r, key);
  return r;
}

void sip::forget_received_packet(int id) { received_packets.erase(id); }

bool sip::message_repetition(const sip_message& msg, const str& transport, sip_message& answer, time_value& ts) {
  ts = time_value();
  const bool udp = transport == "udp";
  const bool request_resend = udp && msg.is_request && !(msg.method == sip_names::ACK);
  const bool ack_resend = udp && !msg.is_request && msg.status >= 200 && msg.cseq_method == sip_names::INVITE;

  // The first remembered message of the same transaction decides.
  received_packet* found = nullptr;
  const str key_text = received_memory::key_of(msg);
  const hashed_key key(key_text);
  if (scan_received_packets) {
    for (received_packet& r : received_packets)
      if (r.mark.same_transaction(msg)) {
        found = &r;
        break;
      }
  } else {
    for (received_packet* r : received_packets.filed_under(key))
      if (r->mark.same_transaction(msg)) {
        found = r;
        break;
      }
  }
  if (found != nullptr) {
    if (!request_resend && !ack_resend) return true;
    // A repeated request gets the newest response sent to it again; a
    // repeated 2xx the ACK, unless its repetition is held back.
    pending_packet* resend = nullptr;
    for (pending_packet* q : pending_packets.with_call_id(found->mark.call_id)) {
      pending_packet& p = *q;
      if (!(p.dest_transport == "udp")) continue;
      const sip_message& s = p.message();
      if (!(p.call_id() == found->mark.call_id && p.cseq_number() == found->mark.cseq_number)) continue;
      if (request_resend && !p.is_request() && p.cseq_method() == msg.method) {
        resend = &p;  // keep walking: the newest wins
      } else if (ack_resend && p.is_request() && p.cseq_method() == sip_names::ACK) {
        bool inhibited = !s.ack_timer.empty() && s.timers.GetTimerState(s.ack_timer) == 0;
        if (!inhibited && resend == nullptr) resend = &p;
      }
    }
    if (resend == nullptr) return true;
    if (send_callback != nullptr)
      send_callback(send_context, id_arg(resend->id), resend->wire_text, resend->dest_transport, resend->dest_host,
                    resend->dest_port);
    trace.record(resend->wire_text, resend->dest_transport, resend->dest_host, resend->dest_port, 0);
    timeout::startCoarse(found->expiry, __FILE__, __LINE__, __func__, memory_time_ms(config()), remove_received_packet,
                         this, id_arg(found->id));
    return true;
  }

  // A new message: remember it.
  while (received_packets.count() >= kMaxReceivedPackets) received_packets.erase(received_packets.begin()->id);
  const int id = next_received_packet_id++;
  received_packet& r = received_packets.add(id, msg, key);
  timeout::startCoarse(r.expiry, __FILE__, __LINE__, __func__, memory_time_ms(config()), remove_received_packet, this,
                       id_arg(id));

  // A PRACK stops the reliable provisional response that its RAck names.
  if (msg.is_request && msg.method == sip_names::PRACK) {
    rack_value rack = read_rack(msg);
    for (pending_packet* q : pending_packets.with_call_id(msg.call_id)) {
      if (!rack.valid) break;
      pending_packet& p = *q;
      const sip_message& s = p.message();
      if (p.is_request() || !(p.call_id() == msg.call_id)) continue;
      if (s.status <= 100 || s.status >= 200) continue;
      if (!(s.rseq.trim() == rack.rseq) || !(p.cseq_number() == rack.cseq) || !(p.cseq_method() == rack.method)) continue;
      if (!msg.to.tag.empty() && !(s.to.tag == msg.to.tag)) continue;
      p.retransmit_timer.stop();
    }
  }

  if (msg.is_request && !(msg.method == sip_names::ACK)) return false;

  // An ACK or a response: stop the retransmissions it answers.
  const str expected = msg.is_request ? sip_names::INVITE : msg.cseq_method;
  for (pending_packet* q : pending_packets.with_call_id(msg.call_id)) {
    pending_packet& p = *q;
    if ((p.is_request() != 0) == (msg.is_request != 0)) continue;
    if (!(p.call_id() == msg.call_id && p.cseq_number() == msg.cseq_number && p.cseq_method() == expected)) continue;
    if (!msg.is_request && msg.status >= 100) {
      p.answered = 1;
      if (!(expected == sip_names::INVITE) && msg.status < 200) return false;
      if (expected == sip_names::INVITE && msg.status >= 200 && p.stamp.sec == 0 && p.stamp.usec == 0) {
        time_value now = time_value::now();
        p.stamp.sec = now.sec;
        p.stamp.usec = now.usec;
      }
    }
    SIP_LOG(9, "SIP: clear message repetition %d %s\n", p.id, p.call_id().c_str());
    p.retransmit_timer.stop();
    update_packet_ttl(p);
    ts.sec = p.stamp.sec;
    ts.usec = p.stamp.usec;
    if (msg.is_request) continue;  // an ACK takes no answer
    answer = p.submitted ? *p.submitted.get() : sip_message();
    answer.route_plan = p.dest_transport + " " + p.dest_host + " " + str(p.dest_port, 0);
    if (answer.branch.empty()) answer.branch = p.branch();
    if (msg.status >= 200 && expected == sip_names::REGISTER && p.submitted) keep_request_marks(p);
  }
  return false;
}

bool sip::is_looped_request(const sip_message& request) {
  for (const pending_packet* p : pending_packets.with_call_id(request.call_id)) {
    if (p->is_request() && p->call_id() == request.call_id && p->cseq_number() == request.cseq_number &&
        p->cseq_method() == request.cseq_method && !p->from_tag().empty() && p->from_tag() == request.from.tag)
      return true;
  }
  return false;
}

// The end of a kept packet's lifetime changes nothing the phone shows: its
// run wakes no resting refresh.
void sip::remove_received_packet(void* self, void* idp) {
  timeout::noteQuietRun();
  sip* s = static_cast<sip*>(self);
  const int id = id_of(idp);
  if (s->received_packets.find(id) == nullptr) {
    SIP_LOG(3, "SIP: remove received packet: invalid id %d, all %d\n", id, s->received_packets.count());
    return;
  }
  SIP_LOG(8, "SIP: remove receive packet: %d, all %d\n", id, s->received_packets.count());
  s->forget_received_packet(id);
  release_drained_heap(*s);
}

void sip::remove_pending_packet(void* self, void* idp) {
  timeout::noteQuietRun();
  sip* s = static_cast<sip*>(self);
  const int id = id_of(idp);
  pending_packet* p = s->pending_packets.find(id);
  if (p == nullptr) {
    SIP_LOG(3, "SIP: remove pending packet: invalid id %d, all %d\n", id, s->pending_packets.count());
    return;
  }
  if (p->is_request() && p->cseq_method() == sip_names::INVITE && s->extend_initial_invite_ttl(*p))
    return;
  SIP_LOG(8, "SIP: remove pending packet: %d, all %d\n", id, s->pending_packets.count());
  s->pending_packets.erase(id);
  release_drained_heap(*s);
}



bool sip::extend_initial_invite_ttl(pending_packet& p) {
  connection* leg = connections.find_by_sip_call_id(p.call_id());
  if (leg == nullptr) return false;
  if (static_cast<unsigned>(leg->local_cseq) != p.cseq_number().to_unsigned()) return false;
  if (leg->dialog_state >= dialog_phase::confirmed) return false;
  SIP_LOG(8, "SIP: ext initial pend packet ttl: %d/%d/%d/%d\n", p.id, leg->local_cseq,
          static_cast<int>(leg->dialog_state), pending_packets.count());
  update_packet_ttl(p);
  return true;
}
