/*
 * Feeds log lines to a UDP socket for as long as a valid server is set. setServer() drops the old
 * socket, checks the new text and only then registers on_log_line() as the log's sink, which
 * passes each line to send(). An empty or invalid name leaves no socket and no sink.
 */
#include "Common/eventloop/syslog_client.h"

#include "Common/eventloop/tplsocket.h"
#include "core/ip.h"
#include "core/log.h"

namespace {

constexpr int kFacilityUser = 1;
bool sending = false;  // a line logged while sending is not sent again

}  // namespace

SyslogClient::SyslogClient() = default;

SyslogClient::~SyslogClient() { close(); }

void SyslogClient::close() {
  // The sink goes first, so no log line reaches the client while its socket is being deleted.
  log_set_sink(nullptr, nullptr);
  if (socket_ != nullptr) {
    socket_->disconnect(true);
    delete socket_;
    socket_ = nullptr;
  }
}

bool SyslogClient::setServer(const str& name, int address_mode) {
  close();
  server_ = name.trim();
  if (server_.empty()) return true;
  str host = host_of_host_port(server_);
  str port = port_of_host_port(server_);
  TplAddress probe(address_mode == 2 ? TplAddress::kIPv6 : TplAddress::kIPv4);
  if (!probe.setIp(host) || (!port.empty() && (port.to_int(-1) <= 0 || port.to_int(-1) > 65535))) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "SYSLOG: invalid server %s\n", server_.c_str());
    server_ = str();
    return false;
  }
  host_ = host;
  port_ = port.empty() ? 514 : port.to_int();
  socket_ = new TplSocket(nullptr, nullptr);
  log_set_sink(&on_log_line, this);
  return true;
}

void SyslogClient::on_log_line(int level, const str& line, void* self) {
  static_cast<SyslogClient*>(self)->send(level, line);
}

void SyslogClient::send(int level, const str& line) {
  if (socket_ == nullptr || sending) return;
  sending = true;
  TplAddress to(TplAddress::kIPv4);
  to.setTransport(TplAddress::kUdp);
  to.setIp(host_);
  to.setPort(port_);
  const int severity = level < 0 ? 0 : (level > 7 ? 7 : level);
  str text = line;
  while (text.ends_with("\n") || text.ends_with("\r")) text = text.left(text.length() - 1);
  // The number is facility times 8 plus severity: level 3 gives 1 * 8 + 3, so the line starts with
  // "<11>".
  socket_->send(str::format("<%d>", kFacilityUser * 8 + severity) + text, &to);
  sending = false;
}
