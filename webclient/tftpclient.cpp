#include "webclient/tftpclient.h"

#include "Common/dns/dns_resolver.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/lpcp.h"

namespace {

constexpr char kOpRrq = 1;
constexpr char kOpData = 3;
constexpr char kOpAck = 4;
constexpr char kOpError = 5;
constexpr char kErrorUnknownTid = 5;
constexpr int kMaxFileName = 100;

unsigned char byte_at(const str& packet, int index) {
  return index < packet.length() ? static_cast<unsigned char>(packet.data()[index]) : 0;
}

str remote_text(const WebUri& uri) { return uri.GetHostPort(); }

}  // namespace

tftpclient::tftpclient() = default;

tftpclient::~tftpclient() {
  retry_timer.stop();
  if (state_ == state_t::Reading) close_udp();
  queue.clear();
  if (links_.dns != nullptr) links_.dns->forget(&tftpclient::on_dns_answer, this);
}

int tftpclient::fetch(const WebUri& url, fetch_callback callback_, const str& tag_) {
  if (waiting_for_dns || !queue.empty() || state_ == state_t::Reading) {
    queue.push_back(tftp_request{url, callback_, tag_});
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Tftpclient: Rescheduled fetching of URL: %s\n", url.ToString().c_str());
    return 2;
  }
  callback = callback_;
  tag = tag_;
  if (prepare(url)) {
    start_read();
    return 0;
  }
  return 1;
}

// True when the URI is ready; otherwise a DNS query is out (waiting_for_dns)
// or the request has ended.
bool tftpclient::prepare(const WebUri& url) {
  uri = url;
  if (uri.GetPort() == 0) uri.SetPort(69);
  if (!dns_resolver::needs_resolution(uri.GetHost())) return true;
  if (links_.dns == nullptr) {
    log_printf(LOG_CRITIC, LOG_MOD_PHN, "Tftpclient: Could not resolve host >%s<\n", uri.GetHost().c_str());
    fail(400);
    return false;
  }
  str name = uri.GetHost();
  links_.dns->resolve_cname_chain(name);
  str answers;
  if (links_.dns->lookup_cache(name, kDnsA, answers)) {
    str address = answers.line(0).trim();
    if (!address.empty()) {
      uri.SetHost(address);
      return true;
    }
    log_printf(LOG_CRITIC, LOG_MOD_PHN, "Tftpclient: DNS resolution for >%s< failed\n", uri.ToString().c_str());
    fail(499);
    return false;
  }
  waiting_for_dns = true;
  links_.dns->request_dns("TC", uri.GetHost(), kDnsA, &tftpclient::on_dns_answer, this, nullptr);
  return false;
}

void tftpclient::on_dns_answer(void* self_ptr, void*) {
  tftpclient* self = static_cast<tftpclient*>(self_ptr);
  if (!self->waiting_for_dns || self->links_.dns == nullptr) return;
  str name = self->uri.GetHost();
  self->links_.dns->resolve_cname_chain(name);
  str answers;
  const bool cached = self->links_.dns->lookup_cache(name, kDnsA, answers);
  str address = answers.line(0).trim();
  self->waiting_for_dns = false;
  if (!address.empty()) {
    self->uri.SetHost(address);
    self->start_read();
    return;
  }
  if (cached)
    log_printf(LOG_CRITIC, LOG_MOD_PHN, "Tftpclient: Could not resolve host >%s<\n", self->uri.GetHost().c_str());
  else
    log_printf(LOG_CRITIC, LOG_MOD_PHN, "Tftpclient: Could not resolve host >%s< during provisioning\n",
               self->uri.GetHost().c_str());
  self->fail(400);
}

void tftpclient::start_read() {
  packet = str('\0', kOpRrq);
  block = 1;
  str file = uri.GetFullPath();
  if (file.length() >= kMaxFileName) {
    log_printf(LOG_CRITIC, LOG_MOD_PHN, "Tftpclient: Request skipped, filename longer than 100 chars!\n");
    fail(400);
    return;
  }
  log_printf(LOG_INFO, LOG_MOD_PHN, "Tftpclient: Initiating TFTP request to: >%s<\n", uri.ToString().c_str());
  ++tunnel_count;
  open_tunnel();
  data = str();
  server = str();
  retry_timer.stop();
  state_ = state_t::Reading;
  packet += file;
  packet += '\0';
  packet += "octet";
  packet += '\0';
  log_printf(LOG_INFO, LOG_MOD_PHN, "Tftpclient: Starting Request (len = %d)\n", packet.length());
  send_udp(packet);
  retries = 0;
  start_retry_timer();
}

void tftpclient::open_tunnel() {
  if (links_.send_lpcp == nullptr) return;
  str name = tunnel_name();
  log_printf(LOG_INFO, LOG_MOD_PHN, "Setup port %s on %s:%s\n", name.c_str(), "UDP", "0");
  lpcp_writer w("TUNNEL UDP SETUP");
  w.header("Name", name);
  w.header("Port", "0");
  w.header("CSeq", links_.next_cseq != nullptr ? links_.next_cseq() : str("0"));
  str message = w.finish();
  if (!message.empty()) links_.send_lpcp(message);
}

void tftpclient::close_udp() {
  if (state_ == state_t::Idle || links_.send_lpcp == nullptr) return;
  lpcp_writer w("TUNNEL UDP CLOSE");
  w.header("Name", tunnel_name());
  w.header("CSeq", links_.next_cseq != nullptr ? links_.next_cseq() : str("0"));
  str message = w.finish();
  if (!message.empty()) links_.send_lpcp(message);
}

void tftpclient::send_udp(const str& bytes) { send_to(bytes, server.empty() ? remote_text(uri) : server); }

void tftpclient::send_to(const str& bytes, const str& remote) {
  if (uri.GetHost().empty()) {
    log_printf(LOG_CRITIC, LOG_MOD_PHN, "tftpclient::send_udp: Illegal empty host\n");
    return;
  }
  if (links_.send_lpcp == nullptr) return;
  lpcp_writer w("TUNNEL UDP PDU");
  w.header("Name", tunnel_name());
  w.header("Remote", remote);
  w.header("CSeq", links_.next_cseq != nullptr ? links_.next_cseq() : str("0"));
  w.body(bytes);
  str message = w.finish();
  if (!message.empty()) links_.send_lpcp(message);
}

void tftpclient::start_retry_timer(int ms) {
  TIMEOUT_START(retry_timer, ms, &tftpclient::on_retry, 0, this, nullptr);
}

void tftpclient::on_retry(void* self_ptr, void*) {
  tftpclient* self = static_cast<tftpclient*>(self_ptr);
  if (self->state_ != state_t::Reading) return;
  if (self->retries < kMaxRetries) {
    log_printf(LOG_INFO, LOG_MOD_PHN, "Tftpclient: Again re-sending %d bytes\n", self->packet.length());
    self->send_udp(self->packet);
    ++self->retries;
    self->start_retry_timer();
    return;
  }
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "Tftpclient: Request timed out and failed!\n");
  self->fail(408);
}

void tftpclient::on_udp_packet(const str& bytes, const str& host, const str& name) {
  if (state_ != state_t::Reading) return;
  if (!name.empty() && name != tunnel_name()) return;
  if (!server.empty() && host != server) {
    // RFC 1350, 4: a packet of another transfer id is answered with ERROR 5.
    str error = str('\0', kOpError) + str('\0', kErrorUnknownTid) + "Unknown transfer ID";
    error += '\0';
    send_to(error, host);
    return;
  }
  const int type = byte_at(bytes, 1);
  if (type == kOpData) {
    const int number = byte_at(bytes, 2) * 256 + byte_at(bytes, 3);
    if (number == block) {
      if (server.empty()) {
        // The transfer continues with the reply's address and port.
        server = host;
        str address = host_of_host_port(host);
        int port = port_of_host_port(host).to_int(0);
        if (!address.empty()) uri.SetHost(address);
        if (port != 0) uri.SetPort(port);
      }
      retry_timer.stop();
      data += bytes.substr(4);
      packet = str('\0', kOpAck) + bytes.substr(2, 2);
      send_udp(packet);
      log_printf(LOG_INFO, LOG_MOD_PHN, "Tftpclient: on_udp_packet: Ack %d bytes on packet %d\n", bytes.length() - 4,
                 number);
      if (bytes.length() == 516) {
        ++block;
        retries = 0;
        start_retry_timer();  // a silent server ends with 408
        return;
      }
      state_ = state_t::Succeeded;
      log_printf(LOG_NOTICE, LOG_MOD_PHN, "Tftpclient: Request succeeded!\n");
      end(200);
      next_queued();
    } else if (number == block - 1) {
      packet = str('\0', kOpAck) + bytes.substr(2, 2);
      send_udp(packet);
      log_printf(LOG_INFO, LOG_MOD_PHN, "Tftpclient: on_udp_packet: Repeat Ack %d bytes on packet %d\n",
                 bytes.length() - 4, number);
    } else {
      log_printf(LOG_INFO, LOG_MOD_PHN, "Tftpclient: on_udp_packet: Received unexpected packet number %d\n", number);
    }
    return;
  }
  if (type == kOpAck) return;
  if (type == kOpError) {
    retry_timer.stop();
    str text = bytes.substr(4);
    int nul = text.find('\0');
    if (nul >= 0) text = text.left(nul);
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Tftpclient: on_udp_packet: Received error %s\n", text.c_str());
    fail(byte_at(bytes, 3) == 1 ? 404 : 444);
    return;
  }
  log_printf(LOG_INFO, LOG_MOD_PHN, "Tftpclient: on_udp_packet: Received unknown type %d\n", type);
}

void tftpclient::on_icmp_error() {
  if (state_ != state_t::Reading) return;
  retry_timer.stop();
  fail(500);
}

void tftpclient::fail(int code) {
  retry_timer.stop();
  const bool had_tunnel = state_ == state_t::Reading;
  state_ = state_t::Failed;
  if (had_tunnel) {
    end(code);
  } else {
    fetch_callback cb = callback;
    callback = nullptr;
    if (cb != nullptr) cb(uri, tag, code, data);
  }
  next_queued();
}

// Closes the tunnel, then hands the result over.
void tftpclient::end(int code) {
  retry_timer.stop();
  state_t kept = state_;
  state_ = state_t::Reading;  // close_udp closes only a tunnel in use
  close_udp();
  state_ = kept;
  fetch_callback cb = callback;
  callback = nullptr;
  if (cb != nullptr) cb(uri, tag, code, data);
}

void tftpclient::next_queued() {
  while (state_ != state_t::Reading && !waiting_for_dns && !queue.empty()) {
    tftp_request next = queue.front();
    queue.pop_front();
    callback = next.callback;
    tag = next.tag;
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Tftpclient: Now start fetching of URL: %s\n", next.uri.ToString().c_str());
    if (prepare(next.uri)) {
      start_read();
      return;
    }
    // prepare() either waits for DNS or ended the request (and moved on).
    return;
  }
}
