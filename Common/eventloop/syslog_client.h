#pragma once
// SyslogClient: sends the log lines to a syslog server over UDP (port 514
// unless the server text names another, "host:port"). While a server is
// set the client is the log's sink.

#include "core/str.h"

class TplSocket;

class SyslogClient {
 public:
  SyslogClient();
  ~SyslogClient();
  SyslogClient(const SyslogClient&) = delete;
  SyslogClient& operator=(const SyslogClient&) = delete;

  // Sets the server: an IP address, optionally with ":port"; address_mode
  // 2 prefers IPv6. An empty name closes the socket. False when the name
  // is no address.
  bool setServer(const str& name, int address_mode);
  const str& server() const { return server_; }

  // Sends one line at a log level as "<PRI>line" (facility user).
  void send(int level, const str& line);

 private:
  static void on_log_line(int level, const str& line, void* self);
  void close();

  TplSocket* socket_ = nullptr;
  str server_;
  str host_;
  int port_ = 514;
};
