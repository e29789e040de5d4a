// The relay of a media port: a TURN allocation (RFC 5766, long-term
// credentials) for the port's RTP and RTCP paths at its STUN server, the
// permissions and channels towards peers, Send indications, and the release.

#include "Common/eventloop/timer.h"
#include "core/encode.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/ice_engine.h"
#include "sip/ice/ice_port_private.h"
#include "sip/ice/stun_codec.h"

namespace {

// The count is checked before a resend: a request that starts the timer goes out at 0, 500, 1000
// and 1500 ms and is dropped at 2000 ms. One added while the timer already runs gets its first
// repeat sooner.
constexpr int kRetryMs = 500;
constexpr int kTransmissions = 4;
// The challenge and one stale nonce; then the server is given up.
constexpr int kAuthAttempts = 2;
// The lowest channel number RFC 5766 allows. Relays count up from here independently of each
// other.
constexpr int kFirstChannel = 0x4000;
// Permissions last 300 s at the server, allocations 600 s and channels
// 600 s: everything is renewed well before the first of them ends.
constexpr int kRefreshMs = 240 * 1000;
// Asked for by send_refresh; the Allocate request names no lifetime and takes the server's
// default.
constexpr unsigned kLifetimeSeconds = 600;

// REQUESTED-TRANSPORT holds the IP protocol number, 17 for UDP, and three reserved zero bytes. The
// explicit length keeps those zeros in the string.
const str& udp_transport() {
  static const str v("\x11\x00\x00\x00", 4);
  return v;
}

// An outstanding request of a relay that is retransmitted until answered.
struct relay_request {
  // The STUN method: 0x0003 Allocate, 0x0004 Refresh, 0x0008 CreatePermission, 0x0009 ChannelBind.
  // After a challenge it decides which request is built anew.
  int type = 0;
  str transaction_id;
  // The encoded bytes, resent unchanged, so an answer to any of the transmissions matches the one
  // transaction id.
  str request;
  host_port peer;  // permissions and channels
  int channel = 0;
  int sent = 0;
};

// A relay keeps no handle of its port (the port's last handle releases
// the relay); it makes one while it works on the port.
struct port_relay {
  // Compared by address to find a port's relays. It stays valid because rtp_port::release()
  // removes the relays before it deletes the data.
  rtp_port_data* data = nullptr;
  rtp_port port() const { return rtp_port::of_data(data); }
  bool rtp = true;
  host_port server;
  // Learnt from a challenge. While the key is empty, requests go out without credentials and
  // answers are not checked for integrity.
  str realm, nonce, key;
  // Challenges taken since the last success; a granted request sets it back to 0.
  int auth_attempts = 0;
  bool pending = true;  // the allocation is not answered yet
  // Set by a successful answer with a usable relayed address, whereas pending ends with any
  // outcome, refusal and silence included.
  bool allocated = false;
  host_port relayed;
  list<str> permissions;  // peer IP bytes a permission was asked for
  list<relay_request> requests;
  // Grows with each new binding, so a number once bound to one peer is not reused for another by
  // this relay.
  int next_channel = kFirstChannel;
  int channel = 0;  // the channel media uses, towards channel_peer
  host_port channel_peer;
  timeout retry;
  timeout refresh;
};

// Shared by the ports of the whole program. The timers carry the address of an element, so an
// element must not move while it lives.
list<port_relay>& relays() {
  static list<port_relay> all;
  return all;
}

const char* path_name(bool rtp) { return rtp ? "RTP" : "RTCP"; }

// Uses the path's own tunnel, so the server sees the request come from the same address as the
// media that follows.
void send_raw(port_relay& r, const str& data) {
  rtp_port port = r.port();
  if (r.rtp) port.send_rtp_pdu(data, r.server, str());
  else port.send_rtcp_pdu(data, r.server, str());
}

void on_retry(void* relay, void*);

// A running timer is left alone; restarting it for every new request would keep putting off the
// repeats of the older ones.
void arm(port_relay& r) {
  if (!r.retry.armed()) timeout::start(r.retry, __FILE__, __LINE__, __func__, kRetryMs, on_retry, 0, &r, nullptr);
}

// A request of the relay with the credentials it has learnt so far.
StunMessage signed_request(port_relay& r, int type) {
  // Without a key the request is bare, which makes the server answer 401 with the realm and nonce
  // that take_challenge() needs.
  StunMessage m(type, stun_rfc5389_transaction_id());
  if (!r.key.empty()) {
    m.username = r.data->relay_user;
    m.realm = r.realm;
    m.nonce = r.nonce;
    m.key = r.key;
  }
  m.fingerprint = str("true");
  return m;
}

// Peer and channel are stored beside the bytes because a challenge calls for a new message, built
// from them with a new nonce and transaction id.
void send_request(port_relay& r, StunMessage& m, const host_port& peer = host_port(), int channel = 0) {
  relay_request q;
  q.type = m.type;
  q.transaction_id = m.transaction_id;
  q.request = m.Encode();
  q.peer = peer;
  q.channel = channel;
  q.sent = 1;
  send_raw(r, q.request);
  r.requests.push_back(q);
  arm(r);
}

void send_refresh(port_relay& r) {
  StunMessage m = signed_request(r, 0x0004);
  m.lifetime = u32_to_be_bytes(kLifetimeSeconds);
  send_request(r, m);
}

void send_allocate(port_relay& r) {
  StunMessage m = signed_request(r, 0x0003);
  m.AddExtraAttribute(0x0019, udp_transport());
  send_request(r, m);
}

void ask_permission(port_relay& r, const host_port& peer) {
  StunMessage m = signed_request(r, 0x0008);
  // A permission covers an IP address whatever the port, hence port 0. The address is encoded
  // after the message has its transaction id, since the XOR of an IPv6 address includes that id.
  m.AddExtraAttribute(0x0012, StunAddress(host_port(peer.address, 0), m.transaction_id).payload());
  send_request(r, m, peer);
}

void ask_channel(port_relay& r, const host_port& peer, int channel) {
  StunMessage m = signed_request(r, 0x0009);
  // CHANNEL-NUMBER is 16 bits followed by 16 reserved zero bits: channel 0x4000 becomes the bytes
  // 40 00 00 00.
  str number = u32_to_be_bytes(static_cast<unsigned>(channel) << 16);
  m.attr_000c = number;
  m.remote_address = StunAddress(peer, m.transaction_id).payload();
  send_request(r, m, peer, channel);
}

bool pending_for(const rtp_port& port) {
  for (const port_relay& r : relays())
    if (r.pending && r.data == &port.data()) return true;
  return false;
}

// Takes effect once per relay, however often the allocation is settled. The flag is cleared before
// the port is told, so that a query of ice_port_relay_pending() from there no longer counts this
// relay.
void allocation_over(port_relay& r) {
  if (!r.pending) return;
  r.pending = false;
  rtp_port port = r.port();
  ice_port_maybe_done(port);
}

void on_retry(void* relay, void*) {
  // The timer's pointer is compared with the living relays before it is used, so one that matches
  // none of them has no effect.
  for (port_relay& r : relays()) {
    if (&r != relay) continue;
    bool again = false;
    for (auto q = r.requests.begin(); q.valid();) {
      if (q->sent >= kTransmissions) {
        SIP_LOG(4, "TURN: no answer from %s for %s of %s\n", ip_port_to_text(r.server).c_str(), path_name(r.rtp),
                r.data->rtp_name.c_str());
        // An unanswered Allocate must settle the allocation or the port would wait for it forever.
        // Other requests just leave the list.
        const bool allocate = q->type == 0x0003;
        q = r.requests.erase(q);
        if (allocate) allocation_over(r);
        continue;
      }
      ++q->sent;
      send_raw(r, q->request);
      again = true;
      ++q;
    }
    // With nothing resent the timer stays off until send_request() arms it again.
    if (again) arm(r);
    return;
  }
}

port_relay* find_relay(const rtp_port& port, bool rtp) {
  for (port_relay& r : relays())
    if (r.data == &port.data() && r.rtp == rtp) return &r;
  return nullptr;
}

// The relay and request a TURN answer belongs to; false when none.
bool find_request(const rtp_port& port, const str& transaction_id, port_relay*& relay,
                  list<relay_request>::iterator& request) {
  // Both paths of the port are searched, because the transaction id alone tells whether the answer
  // belongs to RTP or RTCP.
  for (port_relay& r : relays()) {
    if (r.data != &port.data()) continue;
    for (auto q = r.requests.begin(); q.valid(); ++q) {
      if (!q->transaction_id.equals(transaction_id, true)) continue;
      relay = &r;
      request = q;
      return true;
    }
  }
  return false;
}

// A challenge (401) or stale nonce (438) of the relay: the credentials of
// the next request. False when the server is to be given up.
bool take_challenge(port_relay& r, const StunMessage& m) {
  const int code = stun_error_code_of(m.error_code);
  // For example, a 401 raises the count from 0 to 1 and a following 438 to 2; a third challenge
  // without a success in between is refused.
  if ((code != 401 && code != 438) || m.nonce.empty() || r.auth_attempts >= kAuthAttempts ||
      r.data->relay_user.empty())
    return false;
  ++r.auth_attempts;
  // A stale-nonce answer without a realm keeps the earlier one. The key depends on the realm, so
  // it is derived after this line.
  if (!m.realm.empty()) r.realm = m.realm;
  r.nonce = m.nonce;
  r.key = stun_long_term_key(r.data->relay_user, r.realm, r.data->relay_password);
  return true;
}

// Goes through the port, so the allocated relays of both paths are renewed, not just the one whose
// timer ran.
void on_refresh_timer(void* relay, void*) {
  for (port_relay& r : relays()) {
    if (&r != relay) continue;
    rtp_port port = r.port();
    IceEngine::RefreshPortRelays(port);
    return;
  }
}

void on_allocate_answer(port_relay& r, const StunMessage& m, bool log) {
  // 0x0103 is the success response to Allocate. One without a usable relayed address grants
  // nothing, yet still ends the waiting below.
  if (m.type == 0x0103) {
    StunAddress relayed(m.ExtraAttribute(0x0016), m.transaction_id);
    if (relayed.port() > 0) {
      r.allocated = true;
      r.relayed = relayed.address();
      r.auth_attempts = 0;
      timeout::start(r.refresh, __FILE__, __LINE__, __func__, kRefreshMs, on_refresh_timer, -1, &r, nullptr);
      if (r.rtp) r.data->relayed_rtp = r.relayed;
      else r.data->relayed_rtcp = r.relayed;
      // The answer also shows the port's address as the server sees it. It fills a gap and does
      // not replace a mapping already known.
      host_port& mapped = r.rtp ? r.data->mapped_rtp : r.data->mapped_rtcp;
      if (mapped.port == 0 && !m.xor_mapped_address.empty())
        mapped = StunAddress(m.xor_mapped_address, m.transaction_id).address();
      if (log)
        SIP_LOG(5, "TURN: %s relay of %s is %s\n", path_name(r.rtp), r.data->rtp_name.c_str(),
                ip_port_to_text(r.relayed).c_str());
    }
    // Comes after the addresses are stored, because the port may now be found complete and its
    // addresses read.
    allocation_over(r);
    return;
  }
  // The allocation stays pending here: the port goes on waiting for the answer to the signed
  // request.
  if (take_challenge(r, m)) {
    send_allocate(r);
    return;
  }
  SIP_LOG(4, "TURN: allocation of %s for %s refused (%d)\n", r.data->rtp_name.c_str(), path_name(r.rtp),
          stun_error_code_of(m.error_code));
  allocation_over(r);
}

void on_peer_answer(port_relay& r, const relay_request& q, const StunMessage& m) {
  // The two class bits tell success from error: 0x0108 masks to 0x0100, a grant, and 0x0118 to
  // 0x0110, an error.
  const bool ok = (m.type & 0x0110) == 0x0100;
  if (ok) {
    r.auth_attempts = 0;
    return;
  }
  if (take_challenge(r, m)) {
    if (q.type == 0x0008) ask_permission(r, q.peer);
    else if (q.type == 0x0009) ask_channel(r, q.peer, q.channel);
    else if (q.type == 0x0004) send_refresh(r);
    return;
  }
  SIP_LOG(4, "TURN: %s towards %s refused (%d)\n", q.type == 0x0008 ? "permission" : "channel",
          ip_port_to_text(q.peer).c_str(), stun_error_code_of(m.error_code));
  // A late refusal of 0x4000 must not switch off 0x4001 if media has moved on to that channel.
  if (q.type == 0x0009 && q.channel == r.channel) r.channel = 0;
}

}  // namespace

bool ice_port_relay_pending(const rtp_port& port) { return pending_for(port); }

bool ice_port_start_relay(rtp_port& port, const host_port& server) {
  if (port->relay_user.empty() || port->relay_password.empty()) return false;
  // RTCP gets a relay of its own when it has both a port and a tunnel name; otherwise one
  // allocation for RTP is enough.
  const int paths = port.get_rtcp_port() > 0 && !port->rtcp_name.empty() ? 2 : 1;
  for (int i = 0; i < paths; ++i) {
    port_relay& r = *relays().emplace_back();
    r.data = &port.data();
    r.rtp = i == 0;
    r.server = server;
    send_allocate(r);
  }
  return true;
}

// True means the answer was one of the relay's, even if it was then dropped; false leaves it to
// the caller.
bool IceEngine::HandlePortRelayAnswer(rtp_port& port, const str& pdu, bool log) {
  const StunMessage m(pdu);
  port_relay* r = nullptr;
  list<relay_request>::iterator q;
  if (!find_request(port, m.transaction_id, r, q)) return false;
  // An answer must carry the integrity of the credentials it was asked with.
  if (!r->key.empty() && (m.type & 0x0110) == 0x0100 && !m.CheckIntegrity(r->key)) {
    // The request stays in the list, so it is still repeated and a later valid answer can match
    // it. Error answers skip the check, since a 401 carries no integrity.
    SIP_LOG(3, "TURN: answer from %s failed its integrity check\n", ip_port_to_text(r->server).c_str());
    return true;
  }
  // Copied because the entry is erased before the handlers run. They may add a request, which then
  // arms the stopped timer for a full interval.
  const relay_request request = *q;
  r->requests.erase(q);
  if (r->requests.empty()) r->retry.stop();
  if (request.type == 0x0003) on_allocate_answer(*r, m, log);
  else if (request.type == 0x0004 || request.type == 0x0008 || request.type == 0x0009) on_peer_answer(*r, request, m);
  return true;
}

void IceEngine::OnPortRelayMessage(rtp_port& port, port_stun_message kind, int, const str& pdu, const host_port&,
                                   bool, bool log) {
  if ((kind == port_stun_message::turn_allocate_response || kind == port_stun_message::turn_allocate_error) &&
      HandlePortRelayAnswer(port, pdu, log))
    return;
  // MS-TURN destinations and pseudo-TLS framing are not spoken here.
  SIP_LOG(6, "TURN: message of kind %d on %s left unhandled\n", static_cast<int>(kind), port->rtp_name.c_str());
}

// The destination is changed to the server when the data is wrapped. Without an allocation both
// data and destination come back untouched, which SendPermissionRequest() takes as the sign that
// there is no relay.
str IceEngine::WrapForRelay(rtp_port& port, bool rtp, const str& data, host_port& destination, str&) {
  port_relay* r = find_relay(port, rtp);
  if (r == nullptr || !r->allocated) return data;
  bool permitted = false;
  for (const str& ip : r->permissions)
    if (ip.equals(destination.address, true)) permitted = true;
  if (!permitted) {
    // Noted when asked, not when granted, so further packets to this IP do not ask again.
    // RefreshPortRelays() renews what is listed here.
    r->permissions.push_back(destination.address);
    ask_permission(*r, destination);
  }
  // A Send indication has no answer, so it is neither signed nor put in the list of requests.
  StunMessage s(0x0016, stun_rfc5389_transaction_id());
  s.remote_address = StunAddress(destination, s.transaction_id).payload();
  s.data = data;
  // Must follow the encoding of the peer address above, or the server would be named as its own
  // peer.
  destination = r->server;
  return s.Encode();
}

// Compares the IP without the port. A relay that is still pending is settled too, so the port does
// not wait for an unreachable server.
bool IceEngine::IsPortTurnServer(rtp_port& port, bool rtp, const str& sender) {
  port_relay* r = find_relay(port, rtp);
  if (r == nullptr || !ip_to_text(r->server.address).equals(sender, true)) return false;
  SIP_LOG(4, "TURN: %s is unreachable; the %s relay of %s is given up\n", sender.c_str(), path_name(rtp),
          port->rtp_name.c_str());
  r->allocated = false;
  r->requests.clear();
  r->retry.stop();
  r->refresh.stop();
  allocation_over(*r);
  return true;
}

bool IceEngine::BindRelayChannel(rtp_port& port, bool rtp, const host_port& peer) {
  port_relay* r = find_relay(port, rtp);
  if (r == nullptr || !r->allocated || peer.port == 0) return false;
  if (r->channel != 0 && r->channel_peer == peer) return true;
  // Media may use the channel at once: the server drops what comes before
  // the binding.
  r->channel = r->next_channel++;
  r->channel_peer = peer;
  ask_channel(*r, peer, r->channel);
  return true;
}

// Nothing is sent to the server; its binding simply lapses when it is no longer renewed.
void IceEngine::UnbindRelayChannels(rtp_port& port) {
  for (port_relay& r : relays())
    if (r.data == &port.data()) r.channel = 0;
}

// Turns a peer into the server's address once a channel is bound to it, so BindRelayChannel() has
// to come before the port's destination is set. RelayChannel() later recognises the server's
// address and supplies the channel number.
str IceEngine::RelayedDestination(const rtp_port& port, bool rtp, const str& destination) {
  const port_relay* r = find_relay(port, rtp);
  if (r == nullptr || r->channel == 0 || !(ip_port_to_text(r->channel_peer) == destination)) return destination;
  return ip_port_to_text(r->server);
}

bool IceEngine::RelayChannelPeer(const rtp_port& port, bool rtp, int channel, host_port& peer) {
  const port_relay* r = find_relay(port, rtp);
  if (r == nullptr || channel == 0 || r->channel != channel) return false;
  peer = r->channel_peer;
  return true;
}

int IceEngine::RelayChannel(const rtp_port& port, bool rtp, const str& destination) {
  const port_relay* r = find_relay(port, rtp);
  if (r == nullptr || r->channel == 0 || !(ip_port_to_text(r->server) == destination)) return 0;
  return r->channel;
}

// A second call finds no relay and does nothing, so release_turn_resources() may precede the
// port's own release.
void IceEngine::ReleasePortRelays(rtp_port& port) {
  for (auto it = relays().begin(); it.valid();) {
    if (it->data != &port.data()) {
      ++it;
      continue;
    }
    if (it->allocated) {
      // A refresh with lifetime 0 ends the allocation; it is not repeated.
      StunMessage m = signed_request(*it, 0x0004);
      m.lifetime = u32_to_be_bytes(0);
      send_raw(*it, m.Encode());
    }
    // The timers carry this element's address and must stop before it is erased.
    it->retry.stop();
    it->refresh.stop();
    it = relays().erase(it);
  }
}

void IceEngine::RefreshPortRelays(rtp_port& port) {
  for (port_relay& r : relays()) {
    if (r.data != &port.data() || !r.allocated) continue;
    send_refresh(r);
    // Repeating a permission, or a binding with the same channel and peer, renews it at the
    // server.
    for (const str& ip : r.permissions) ask_permission(r, host_port(ip, 0));
    if (r.channel != 0) ask_channel(r, r.channel_peer, r.channel);
  }
}
