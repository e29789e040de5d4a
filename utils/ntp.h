#pragma once
// ntp_client: takes the time from an NTP server (RFC 5905, client mode).
// A request goes out when the server is set and again after each refresh
// period; an unanswered request is sent again, each time waiting twice as
// long (up to 10 minutes). An answer is accepted only from the server
// asked and only for the request last sent (its origin timestamp).

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/str.h"

class dns_resolver;
class TplSocket;

class ntp_client {
 public:
  // Sends one request datagram; false when it could not leave. The default
  // sender uses the client's own UDP socket, whose answers it hands to
  // on_ntp_packet itself.
  using sender_fn = bool (*)(const str& packet, const str& host, int port, void* arg);
  // Gets the server's time in seconds since 1900 (sets the system clock).
  using time_fn = void (*)(uint32_t secs_since_1900, void* arg);

  explicit ntp_client(dns_resolver* resolver = nullptr);
  // Stops its two timers.
  ~ntp_client();
  ntp_client(const ntp_client&) = delete;
  ntp_client& operator=(const ntp_client&) = delete;

  void set_resolver(dns_resolver* resolver) { resolver_ = resolver; }
  void set_sender(sender_fn fn, void* arg);
  void set_time_handler(time_fn fn, void* arg);
  void set_refresh_secs(unsigned secs);
  void set_retry_ms(int ms) { first_retry_ms_ = ms > 0 ? ms : 4000; }

  // Sets the server ("host" or "host:port", port 123 by default), stops
  // the timers, resolves the name and sends. Unresolvable: "NTP: Host %s
  // could not be resolved". An empty name only stops.
  void set_server(const str& name);
  // Takes the time from an answer: sets the clock through the time
  // handler and schedules the refresh. Anything but the answer to the
  // request last sent is dropped.
  void on_ntp_packet(const str& packet);

  // True once an answer has set the clock since the server was set.
  bool has_time() const { return has_time_; }
  const str& server_name() const { return server_name_; }
  // The resolved server address text (empty until resolved).
  const str& server_address() const { return server_address_; }
  int server_port() const { return server_port_; }

 private:
  static void on_resolved(void* self, void*);
  static void on_retry(void* self, void*);
  static void on_refresh(void* self, void*);
  static void on_udp(TplSocket* s, str* rx);
  void resolve();
  void send_request();
  void stop();

  dns_resolver* resolver_;
  sender_fn sender_ = nullptr;
  void* sender_arg_ = nullptr;
  time_fn on_time_ = nullptr;
  void* on_time_arg_ = nullptr;
  TplSocket* socket_ = nullptr;
  str server_name_;
  str server_host_;
  str server_address_;
  int server_port_ = 123;
  bool has_time_ = false;
  bool waiting_ = false;       // a request is out
  uint64_t origin_ = 0;        // transmit timestamp of the request out
  unsigned refresh_secs_ = 3600;
  int first_retry_ms_ = 4000;
  int retry_ms_ = 4000;
  timeout retry_timer_;
  timeout refresh_timer_;
};
