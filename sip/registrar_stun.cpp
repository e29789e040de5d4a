// STUN (RFC 3489) on the SIP port: discovery of the public address before
// a UDP REGISTER, Binding Requests as flow keep-alives, and answers to
// Binding Requests of others.

#include "Common/dns/dns_resolver.h"
#include "core/ip.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/ice/stun_codec.h"
#include "sip/registrar.h"
#include "sip/sip.h"

namespace {

// Runs one STUN discovery per identity as a state machine in the registration record, and answers
// the Binding Requests of others. need_stun_before_register starts it. refresh_stun is at once the
// starter, the callback of the DNS lookups and the retry timer, and tells these apart by the flags
// in its argument, stun_tries and stun_server.port. process_stun_pdu ends a discovery when the
// matching response arrives, stores the public address and registers again if that was awaited or
// has changed.
bool valid_identity(int identity) { return identity >= 0 && identity < 12; }
void* identity_arg(int identity) { return reinterpret_cast<void*>(static_cast<intptr_t>(identity)); }
// The low byte is the identity; kAfterSrv / kAfterA mark the call that the
// answer to that lookup (or the end of its wait) made.
constexpr intptr_t kAfterSrv = 0x100, kAfterA = 0x200;
// The mask takes the lookup flags off: 0x203 is identity 3 after an address lookup.
int identity_of(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg) & 0xff); }
bool after(void* arg, intptr_t lookup) { return (reinterpret_cast<intptr_t>(arg) & lookup) != 0; }
void* with_flag(int identity, intptr_t flag) { return reinterpret_cast<void*>(static_cast<intptr_t>(identity) | flag); }

constexpr int kBindingRequest = 0x0001;
constexpr int kBindingResponse = 0x0101;
constexpr int kStunPort = 3478;
constexpr int kStunRetryMs = 500;

// The 8-byte IPv4 address value; empty for anything but IPv4.
str encode_ipv4(const str& address, int port) {
  // The address is in binary form here, where IPv4 has 4 bytes.
  if (address.length() != 4) return str();
  return stun_encode_ipv4_address(address, port);
}
bool decode_ipv4(const str& value, host_port& out) {
  switch (stun_ipv4_address(value, out)) {
    case stun_address_result::ok:
      return true;
    case stun_address_result::wrong_size:
      SIP_LOG(5, "Cannot extract address (wrong size %d)\n", value.length());
      return false;
    case stun_address_result::not_ipv4:
      SIP_LOG(5, "Cannot extract address (No IPv4 address)\n");
      return false;
  }
  return false;
}

}  // namespace

str stun_binding_request(const str& transaction) {
  StunMessage p(kBindingRequest, transaction);
  // Four zero bytes leave the change-IP and change-port flags clear, so the answer comes from the
  // address that was asked. process_stun_pdu depends on it when it compares the source.
  p.change_request = str('\0', 4);
  return p.Encode();
}

bool sip::need_stun_before_register(int identity) {
  if (!valid_identity(identity)) return false;
  registration& r = registrations[identity];
  // A known port means that the discovery is done; registration_flow_lost clears it to have the
  // address found again.
  if (r.public_address.port > 0) return false;
  if (r.stun_tries > 0) {
    // A discovery with tries left but no running timer would hang, so it is pushed on by hand.
    if (!r.stun_timer.armed()) refresh_stun(this, identity_arg(identity));
    return true;
  }
  if (!(r.flow_transport == "udp")) return false;
  if (sip_array_setting(aid::stun_server, identity + 1).empty()) return false;
  refresh_stun(this, identity_arg(identity));
  return true;
}

void sip::refresh_stun(void* self, void* arg) {
  sip* s = static_cast<sip*>(self);
  const int identity = identity_of(arg);
  // The timer gets the identity without the lookup flags. With them, each retry would look like a
  // late lookup answer and end at the test below.
  void* const timer_arg = with_flag(identity, 0);
  if (!valid_identity(identity)) return;
  registration& r = s->registrations[identity];
  // A late answer to a lookup joined twice: the discovery runs already.
  if ((after(arg, kAfterSrv) || after(arg, kAfterA)) && (r.stun_tries > 0 || r.stun_server.port > 0)) return;
  auto send_request = [&] {
    if (s->send_callback != nullptr)
      s->send_callback(s->send_context, nullptr, stun_binding_request(r.keepalive_transaction), str("udp"),
                       ip_to_text(r.stun_server.address, false), r.stun_server.port);
    timeout::start(r.stun_timer, __FILE__, __LINE__, __func__, kStunRetryMs, refresh_stun, 0, s, timer_arg);
  };
  // With the 4 set at the start, the timer sends four repeats after the first request, five in
  // all, 500 ms apart. They share one transaction, so a late answer to an earlier copy still
  // counts.
  if (r.stun_tries > 0) {
    --r.stun_tries;
    send_request();
    return;
  }
  const str setting = s->sip_array_setting(aid::stun_server, identity + 1);
  if (setting.empty()) return;
  // No tries left but a server still set means that the last wait ended without an answer. The
  // server is cleared, so that the next call starts anew with its name; the interval, if there is
  // one, makes that call.
  if (r.stun_server.port > 0) {
    r.stun_server = host_port();
    const int interval = s->sip_array_setting(aid::stun_binding_interval, identity + 1).to_int(0);
    if (interval > 0) {
      SIP_LOG(4, "stunserver %s is not answering, will try again in %d seconds (see setting stun_binding_interval)\n",
              setting.c_str(), interval);
      timeout::start(r.stun_timer, __FILE__, __LINE__, __func__,
                     static_cast<int>(timeout_limit_secs(static_cast<unsigned>(interval)) * 1000u), refresh_stun, 0,
                     s, timer_arg);
    } else {
      SIP_LOG(4,
              "stunserver %s is not answering, will try again with next registration attempt (see setting "
              "retry_after_failed_register)\n",
              setting.c_str());
    }
    s->registration_flow_lost(identity);
    return;
  }
  str host = host_of_host_port(setting);
  int port = port_of_host_port(setting).to_int(0);
  if (dns_resolver::needs_resolution(host)) {
    // A name: its SRV records when no port is given, then its address. An
    // answer calls this function again; one that still finds nothing in the
    // cache (the wait ended) gives up until the next registration.
    dns_resolver* dns = s->dns();
    auto cannot_resolve = [&] {
      SIP_LOG(4,
              "cannot get ip address of stunserver %s, will try again with next registration attempt (see setting "
              "retry_after_failed_register)\n",
              setting.c_str());
    };
    if (dns == nullptr) {
      cannot_resolve();
      return;
    }
    // The cached records of a lookup; false when they are still to come
    // (asked for now) or never came (logged).
    auto cached = [&](str name, int type, const char* tag, intptr_t flag, str& records) {
      dns->resolve_cname_chain(name);
      if (dns->lookup_cache(name, type, records)) return true;
      // The flag belongs to this one lookup. A call made by the SRV answer carries only kAfterSrv,
      // so a missing address record is still asked for and not taken for a failure.
      if (after(arg, flag)) cannot_resolve();
      else dns->request_dns(str(tag), name, type, refresh_stun, s, with_flag(identity, flag));
      return false;
    };
    str records;
    // A port in the setting skips the SRV lookup, as the records would only supply one.
    if (port <= 0) {
      if (!cached(str("_stun._udp.") + host, kDnsSrv, "REG SRV", kAfterSrv, records)) return;
      // The default stands if no record has a usable target; the host from the setting is then
      // kept as well.
      port = kStunPort;
      for (const str& rec : dns_resolver::order_srv_records(records)) {
        str target = rec.field(2, ' ');
        // The final dot of a full DNS name is cut off. A target of just "." means that the service
        // is not offered; it becomes empty and is skipped.
        if (target.ends_with(str("."))) target = target.substr(0, target.length() - 1);
        if (target.empty()) continue;
        host = target;
        port = rec.field(3, ' ').to_int(0);
        break;
      }
    }
    // Tested again, since the SRV target replaces the host and may be a name itself.
    if (dns_resolver::needs_resolution(host)) {
      if (!cached(host, kDnsA, "REG A", kAfterA, records)) return;
      host = records.line(0).field(0, ' ').trim();
      // The cached record may hold something other than an address, which ip_from_text could not
      // use.
      if (host.empty() || dns_resolver::needs_resolution(host)) {
        cannot_resolve();
        return;
      }
    }
  }
  if (port <= 0) port = kStunPort;
  r.stun_server.address = ip_from_text(host);
  r.stun_server.port = port;
  // A new transaction for each discovery: answers to an earlier one no longer match in
  // process_stun_pdu.
  r.keepalive_transaction = make_stun_transaction_id();
  r.stun_tries = 4;
  if (s->send_callback != nullptr)
    s->send_callback(s->send_context, nullptr, stun_binding_request(r.keepalive_transaction), str("udp"), host, port);
  timeout::start(r.stun_timer, __FILE__, __LINE__, __func__, kStunRetryMs, refresh_stun, 0, s, timer_arg);
}

void sip::process_stun_pdu(const str& pdu, const str& host, int port) {
  if (!stun_is_complete(pdu)) {
    SIP_LOG(5, "Received STUN packet that could not be handled\n");
    return;
  }
  const StunMessage in(pdu.left(stun_pdu_length(pdu)));
  if (in.type == kBindingRequest) {
    // Answered to the sender only: a RESPONSE-ADDRESS would let anyone aim
    // our answers at a third party.
    StunMessage out(kBindingResponse, in.transaction_id);
    // The sender learns the address we see it at, which is the purpose of the exchange. For a
    // sender that is not IPv4 the value stays empty.
    out.mapped_address = encode_ipv4(ip_from_text(host), port);
    const str own = encode_ipv4(ip_from_text(sip_setting(sid::ip_adr)), sip_setting(sid::sip_port).to_int(0));
    out.source_address = own;
    // There is no second address to answer from, so the changed address is our own again.
    out.changed_address = own;
    if (send_callback != nullptr) send_callback(send_context, nullptr, out.Encode(), str("udp"), host, port);
    return;
  }
  if (in.type == kBindingResponse) {
    const str source = ip_from_text(host);
    for (int i = 0; i < 12; ++i) {
      registration& r = registrations[i];
      if (r.keepalive_transaction.empty() || !r.keepalive_transaction.equals(in.transaction_id, true)) continue;
      // Only the server we asked (or the registrar of the flow, for
      // keep-alives) may tell us our address.
      const bool from_server = r.stun_server.port > 0 && r.stun_server.address.equals(source, true) &&
                               r.stun_server.port == port;
      const bool from_flow = r.flow_port > 0 && r.flow_address.equals(source, true) && r.flow_port == port;
      // The transaction matched but the source did not, so the stored address stays as it is and
      // the packet is logged as not handled.
      if (!from_server && !from_flow) break;
      const int interval = sip_array_setting(aid::stun_binding_interval, i + 1).to_int(0);
      // A configured interval repeats the discovery later to notice a changed address; it finds
      // stun_tries and stun_server cleared and starts from the beginning.
      if (interval > 0)
        timeout::start(r.stun_timer, __FILE__, __LINE__, __func__,
                       static_cast<int>(timeout_limit_secs(static_cast<unsigned>(interval)) * 1000u), refresh_stun,
                       0, this, identity_arg(i));
      else
        r.stun_timer.stop();
      // Set before the address is decoded: any matching response proves that the path works, even
      // if its address cannot be used.
      r.keepalive_answered = 1;
      r.stun_tries = 0;
      r.stun_server = host_port();
      // Copied first, because decode_ipv4 writes straight into the registration.
      const host_port old = r.public_address;
      if (!decode_ipv4(in.mapped_address, r.public_address)) return;
      SIP_LOG(8, "STUN: SIP address is %s:%d\n", ip_to_text(r.public_address.address, false).c_str(),
              r.public_address.port);
      // The registrar needs a new Contact only if the REGISTER was held back for this answer or
      // the address or port moved; the usual keep-alive answer repeats the old one and sends
      // nothing.
      if (r.waits_for_stun || !old.address.equals(r.public_address.address, true) ||
          old.port != r.public_address.port)
        reregister_callback(this, identity_arg(i));
      r.waits_for_stun = 0;
      return;
    }
  }
  SIP_LOG(5, "Received STUN packet that could not be handled\n");
}
