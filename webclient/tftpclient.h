#pragma once
// tftpclient: downloads one file at a time by TFTP (RFC 1350: read
// requests, "octet" mode, no options) through lid's UDP tunnels. Each
// request opens its own tunnel, named "TC" and a running number, and closes
// it when the request ends; requests made meanwhile wait in a queue.
//
// The transfer locks to the address and port of the server's first reply
// (RFC 1350, 4): datagrams from anywhere else get ERROR 5 and are not
// taken. A server that falls silent, before or during the transfer, ends
// the request with 408 after five resends 5 s apart.
//
// Result codes: 200 the whole file; 400 the host could not be resolved or
// the file name has 100 characters or more; 404 ERROR "file not found";
// 408 no answer; 444 any other ERROR; 499 the DNS cache already held an
// empty answer; 500 lid reported an ICMP error for the tunnel.

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "core/url_fetch.h"

class dns_resolver;

// What the client needs of the phone: the LPCP send and CSeq functions,
// and the resolver (null: names fail with 400).
struct tftp_links {
  void (*send_lpcp)(const str& message) = nullptr;
  str (*next_cseq)() = nullptr;
  dns_resolver* dns = nullptr;
};

struct tftp_request {
  WebUri uri;
  fetch_callback callback = nullptr;
  str tag;
};

class tftpclient {
 public:
  enum class state_t { Idle, Reading, Succeeded, Failed };

  static constexpr int kRetryMs = 5000;
  static constexpr int kMaxRetries = 5;

  tftpclient();
  // Closes the current tunnel; queued requests are dropped without a call.
  ~tftpclient();
  tftpclient(const tftpclient&) = delete;
  tftpclient& operator=(const tftpclient&) = delete;

  void set_links(const tftp_links& links) { links_ = links; }

  // Starts the download of a tftp URL (port 69 when it names none), or
  // queues it while another runs. 0 started, 1 waiting for DNS (or ended
  // at once with 499), 2 queued. The callback runs once, after the
  // request's tunnel is closed.
  int fetch(const WebUri& url, fetch_callback callback, const str& tag);

  // A datagram on a "TC" tunnel from `host` ("address:port"); `name` is
  // the tunnel's name (empty: the current one).
  void on_udp_packet(const str& packet, const str& host, const str& name = str());
  // lid reported an ICMP error on the tunnel.
  void on_icmp_error();

  state_t state() const { return state_; }
  int queued_requests() const { return queue.count(); }
  // "TC" and the current tunnel number.
  str tunnel_name() const { return "TC" + str(tunnel_count, 0); }

 private:
  static void on_retry(void* self, void*);
  static void on_dns_answer(void* self, void*);
  bool prepare(const WebUri& url);
  void start_read();
  void send_udp(const str& packet);
  void send_to(const str& packet, const str& remote);
  void open_tunnel();
  void close_udp();
  void start_retry_timer(int ms = kRetryMs);
  void end(int code);
  void next_queued();
  void fail(int code);

  timeout retry_timer;
  str packet;  // the last packet sent, resent by the timer
  int retries = 0;
  state_t state_ = state_t::Idle;
  int tunnel_count = 0;
  WebUri uri;
  str server;  // address:port the transfer is locked to; empty before the first reply
  str data;
  int block = 1;
  bool waiting_for_dns = false;
  fetch_callback callback = nullptr;
  str tag;
  list<tftp_request> queue;
  tftp_links links_;
};
