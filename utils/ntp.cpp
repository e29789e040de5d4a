#include "utils/ntp.h"

#include <time.h>

#include "Common/dns/dns_resolver.h"
#include "Common/eventloop/tplsocket.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/random.h"

namespace {

constexpr int kPacketLength = 48;
constexpr int kMaxRetryMs = 600000;
constexpr uint32_t kUnixEpochIn1900 = 2208988800u;

uint32_t read_u32(const str& p, int at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(p[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(p[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(p[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(p[at + 3]));
}

void put_u32(str& p, int at, uint32_t v) {
  p.set_at(at, static_cast<char>(v >> 24));
  p.set_at(at + 1, static_cast<char>(v >> 16));
  p.set_at(at + 2, static_cast<char>(v >> 8));
  p.set_at(at + 3, static_cast<char>(v));
}

}  // namespace

ntp_client::ntp_client(dns_resolver* resolver) : resolver_(resolver) {
  retry_timer_.setName("NTP retry");
  refresh_timer_.setName("NTP refresh");
}

ntp_client::~ntp_client() {
  stop();
  delete socket_;
}

void ntp_client::set_sender(sender_fn fn, void* arg) {
  sender_ = fn;
  sender_arg_ = arg;
}

void ntp_client::set_time_handler(time_fn fn, void* arg) {
  on_time_ = fn;
  on_time_arg_ = arg;
}

void ntp_client::set_refresh_secs(unsigned secs) { refresh_secs_ = timeout_limit_secs(secs == 0 ? 3600 : secs); }

void ntp_client::stop() {
  retry_timer_.stop();
  refresh_timer_.stop();
  waiting_ = false;
}

void ntp_client::set_server(const str& name) {
  stop();
  has_time_ = false;
  server_name_ = name.trim();
  server_address_ = str();
  retry_ms_ = first_retry_ms_;
  if (server_name_.empty()) return;
  str port = port_of_host_port(server_name_);
  server_host_ = host_of_host_port(server_name_);
  server_port_ = port.empty() ? 123 : port.to_int(123);
  resolve();
}

void ntp_client::resolve() {
  TplAddress literal(TplAddress::kIPv4);
  if (literal.setIp(server_host_)) {
    server_address_ = server_host_;
    send_request();
    return;
  }
  if (resolver_ == nullptr) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "NTP: Host %s could not be resolved\n", server_host_.c_str());
    return;
  }
  resolver_->request_dns("NTP", server_host_, kDnsA, &on_resolved, this, nullptr);
}

void ntp_client::on_resolved(void* self, void*) {
  auto* c = static_cast<ntp_client*>(self);
  str name = c->server_host_;
  c->resolver_->resolve_cname_chain(name);
  str answer;
  if (!c->resolver_->lookup_cache(name, kDnsA, answer) || answer.empty()) {
    log_printf(LOG_WARN, LOG_MOD_PHN, "NTP: Host %s could not be resolved\n", c->server_host_.c_str());
    // Try again later: the name may resolve once the network is up.
    timeout::start(c->retry_timer_, __FILE__, __LINE__, __func__, c->retry_ms_, &on_retry, 0, c, nullptr);
    if (c->retry_ms_ < kMaxRetryMs) c->retry_ms_ = c->retry_ms_ * 2 > kMaxRetryMs ? kMaxRetryMs : c->retry_ms_ * 2;
    return;
  }
  c->server_address_ = answer.line(0).trim();
  c->send_request();
}

void ntp_client::send_request() {
  // LI 0, version 4, mode 3 (client); the transmit timestamp is the local
  // time with random fraction bits, so an answer can be matched to it.
  str packet(static_cast<char>(0), kPacketLength);
  packet.set_at(0, static_cast<char>((4 << 3) | 3));
  uint32_t fraction = 0;
  random_fill(&fraction, sizeof(fraction));
  const uint32_t secs = static_cast<uint32_t>(time(nullptr)) + kUnixEpochIn1900;
  put_u32(packet, 40, secs);
  put_u32(packet, 44, fraction);
  origin_ = (static_cast<uint64_t>(secs) << 32) | fraction;
  waiting_ = true;

  bool sent;
  if (sender_ != nullptr) {
    sent = sender_(packet, server_address_, server_port_, sender_arg_);
  } else {
    if (socket_ == nullptr) {
      socket_ = new TplSocket(&on_udp, nullptr);
      socket_->setUserValue(reinterpret_cast<intptr_t>(this));
    }
    TplAddress to(TplAddress::kIPv4);
    to.setTransport(TplAddress::kUdp);
    sent = to.setIp(server_address_);
    to.setPort(server_port_);
    sent = sent && socket_->send(packet, &to) == 1;
  }
  if (!sent) log_printf(LOG_NOTICE, LOG_MOD_PHN, "NTP: request to %s could not be sent\n", server_address_.c_str());
  timeout::start(retry_timer_, __FILE__, __LINE__, __func__, retry_ms_, &on_retry, 0, this, nullptr);
  if (retry_ms_ < kMaxRetryMs) retry_ms_ = retry_ms_ * 2 > kMaxRetryMs ? kMaxRetryMs : retry_ms_ * 2;
}

// A request going out changes nothing the phone shows.
void ntp_client::on_retry(void* self, void*) {
  timeout::noteQuietRun();
  auto* c = static_cast<ntp_client*>(self);
  if (c->server_address_.empty()) c->resolve();
  else c->send_request();
}

void ntp_client::on_refresh(void* self, void*) {
  timeout::noteQuietRun();
  auto* c = static_cast<ntp_client*>(self);
  c->retry_ms_ = c->first_retry_ms_;
  c->send_request();
}

void ntp_client::on_udp(TplSocket* s, str* rx) {
  auto* c = reinterpret_cast<ntp_client*>(s->userValue());
  const str packet = *rx;
  rx->release();
  const TplAddress& from = s->remoteAddress();
  if (from.port() != c->server_port_ || !ip_from_text(from.ipText()).equals(ip_from_text(c->server_address_), true)) {
    log_printf(LOG_DEBUG0, LOG_MOD_PHN, "NTP: answer from %s dropped\n", from.key().c_str());
    return;
  }
  c->on_ntp_packet(packet);
}

void ntp_client::on_ntp_packet(const str& packet) {
  if (!waiting_ || packet.length() < kPacketLength) return;
  const unsigned first = static_cast<unsigned char>(packet[0]);
  const unsigned leap = first >> 6, version = (first >> 3) & 7, mode = first & 7;
  const unsigned stratum = static_cast<unsigned char>(packet[1]);
  const uint64_t origin = (static_cast<uint64_t>(read_u32(packet, 24)) << 32) | read_u32(packet, 28);
  const uint32_t tx_secs = read_u32(packet, 40);
  const uint32_t tx_fraction = read_u32(packet, 44);
  if (mode != 4 || version < 1 || version > 4 || origin != origin_) {
    log_printf(LOG_DEBUG0, LOG_MOD_PHN, "NTP: answer not for our request dropped\n");
    return;
  }
  if (leap == 3 || stratum == 0 || stratum > 15 || tx_secs == 0) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "NTP: server %s is not synchronised\n", server_address_.c_str());
    return;
  }
  waiting_ = false;
  retry_timer_.stop();
  retry_ms_ = first_retry_ms_;
  const uint32_t secs = tx_secs + (tx_fraction >= 0x80000000u ? 1 : 0);
  log_printf(LOG_INFO, LOG_MOD_PHN, "NTP: time %u from %s\n", secs, server_address_.c_str());
  has_time_ = true;
  timeout::start(refresh_timer_, __FILE__, __LINE__, __func__, static_cast<int>(refresh_secs_ * 1000), &on_refresh, 0,
                 this, nullptr);
  if (on_time_ != nullptr) on_time_(secs, on_time_arg_);
}
