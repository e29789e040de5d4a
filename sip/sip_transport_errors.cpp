// Transactions that fail: a first transport error marks the destination
// dirty and moves the packet on; a packet that has failed for good gets a
// made-up response that runs through the central processing.

#include <cstdint>

#include "sip/base/sip_tools.h"
#include "sip/sip.h"

namespace {

// Widening the id to pointer size first lets it travel by value in a void* argument, so there is
// nothing to allocate, own or free.
void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

// Holds for any final answer to an INVITE, a 200 as well as a 486, because both wait for an ACK; a
// 180 does not count.
bool final_invite_response(const sip_message& m) {
  return !m.is_request && m.status >= 200 && m.cseq_method == sip_names::INVITE;
}

}  // namespace

// Takes an id rather than a reference, because the packet may be gone from the table by the time
// its error is reported.
void sip::on_transport_error(int packet_id) {
  pending_packet* found = find_pending(packet_id);
  if (found == nullptr) {
    SIP_LOG(0, "SIP: transport error: invalid id %d\n", packet_id);
    return;
  }
  pending_packet& p = *found;
  // The peer has already reacted to this packet, so a late error must neither mark the host dirty
  // nor send it again.
  if (p.answered) return;
  SIP_LOG(3, "SIP: transport error: %d -> %s:%s:%d\n", packet_id, p.dest_transport.c_str(), p.dest_host.c_str(),
          p.dest_port);
  if (p.dest_transport == "udp") {
    // Charges the packet with the whole request time, a number of T1 intervals times T1: 64
    // intervals of 500 ms would give 32000 ms.
    p.elapsed_ms = get_sip_request_timeout(config()) * get_sip_retry_t1(config());
    // Over UDP a final INVITE response is rerouted, and its host is not marked dirty here.
    if (final_invite_response(p.whole_message())) {
      reroute_pending_packet(p);
      return;
    }
  }
  mark_host_dirty(p.dest_transport, p.dest_host, p.dest_port, -1);
  // A packet sent with this flag set, such as a BYE past a dirty host, loses the exemption before
  // the resend, so the mark made just above can count.
  p.whole_message().ignore_dirty_host = 0;
  resend_packet(this, id_arg(packet_id));
}

void sip::final_transport_error(int packet_id) {
  pending_packet* found = find_pending(packet_id);
  if (found == nullptr) {
    SIP_LOG(0, "SIP: final transport error: invalid id %d\n", packet_id);
    return;
  }
  pending_packet& p = *found;
  SIP_LOG(5, "SIP: final transport error: %d -> %s:%s:%d\n", packet_id, p.dest_transport.c_str(),
          p.dest_host.c_str(), p.dest_port);
  // A copy, because the calls below may remove the packet while its fields are still needed.
  const sip_message sent = p.whole_message();
  if (sent.is_request) {
    const str reason = (sent.cseq_method == sip_names::INVITE || sent.cseq_method == sip_names::REGISTER)
                           ? str("Network failure")
                           : str();
    gui_disconnected(sent.gui_call_id, str(), reason, str(), -1);
    // Looked up again because gui_disconnected may have erased or answered the packet; p must not
    // be used from here on.
    pending_packet* again = find_pending(packet_id);
    if (again != nullptr && !again->answered) {
      SIP_LOG(3, "SIP: transport error %d: generating fake %d\n", packet_id, again->failure_code);
      // The made-up response repeats the parties, Call-ID, CSeq and Via of the request, so
      // process_packet can match it like one from the network.
      sip_message fake(0, sent.from, sent.to, sent.call_id, sent.cseq_number, sent.cseq_method);
      fake.status = again->failure_code;
      fake.reason = again->failure_reason;
      fake.via = sent.via;
      fake.fake = 1;
      process_packet(fake, str(), str(), 0);
    }
    // Erases by id, since p may no longer refer to a live entry.
    pending_packets.erase(packet_id);
    return;
  }
  if (final_invite_response(sent)) {
    SIP_LOG(1, "SIP: closing call %s due to missing ack\n", sent.gui_call_id.c_str());
    if (connection* leg = find_connection_of_response(sent)) {
      // A BYE needs a dialog: it goes out for a re-INVITE or after a 200, while a first INVITE
      // refused with, say, 486 leaves nothing to end.
      if (!leg->initial_invite || leg->sent_ok) send_bye(*leg, str(), 0);
      leg->stats_state = 0;
      leg->set_hold_state(0);
      leg->apply_hold_state();
      gui_disconnected(sent.gui_call_id, str(), str(), str(), -1);
      return;
    }
  }
  SIP_LOG(0, "SIP: final transport error: invalid id %d\n", packet_id);
}
