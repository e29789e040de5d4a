#pragma once
// Connection requests of the ACS: HTTP GETs on lid's TCP tunnel "TR69",
// checked with HTTP Digest and answered over the tunnel.

#include <functional>
#include <vector>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"

// One accepted connection of the tunnel.
struct html_request {
  // Running number of the records made in the process (1, 2, ...); a copy
  // keeps it.
  int serial;
  int tunnel_number;
  // Bytes waiting to be sent on the connection.
  str send_buffer;
  explicit html_request(int tunnel);
  static int next_serial;
};

class connection_requests {
 public:
  // Challenges without a success before requests are refused for a minute.
  static constexpr int kAttemptLimit = 25;
  static constexpr int kBlockMs = 60000;
  static constexpr int kPieceBytes = 8000;
  // Open connections kept at most; a new one drops the oldest record.
  static constexpr int kMaxConnections = 16;

  // `send` gets each finished LPCP message (without CSeq handling: the
  // caller's writer adds it); `accepted` runs once for each accepted
  // request.
  using lpcp_fn = std::function<void(const str& words, int tunnel, const str& body)>;
  connection_requests(lpcp_fn send, std::function<void()> accepted);
  ~connection_requests();
  connection_requests(const connection_requests&) = delete;
  connection_requests& operator=(const connection_requests&) = delete;

  void on_accept(int tunnel);
  // One received PDU, taken as a whole request. With `user` or `password`
  // empty every GET is accepted.
  void on_data(int tunnel, const str& data, const str& user, const str& password, const str& realm);

  list<html_request>::iterator find_connection(int tunnel);
  int open_connections() const { return connections_.count(); }
  int attempts() const { return attempts_; }
  bool blocked() const { return block_timer_.armed(); }
  // The block timer's end.
  void end_block() { attempts_ = 0; }

 private:
  struct issued_nonce {
    str nonce, opaque;
    unsigned last_nc = 0;
  };
  bool check_digest(const str& authorization, const str& method, const str& user, const str& password,
                    const str& realm);
  void challenge(list<html_request>::iterator c, const str& realm);
  void send_on_connection(list<html_request>::iterator c, const str& text);
  void close_connection(list<html_request>::iterator c);
  static void block_callback(void* self, void*);

  lpcp_fn send_;
  std::function<void()> accepted_;
  list<html_request> connections_;  // newest first
  std::vector<issued_nonce> nonces_;  // newest last
  int attempts_ = 0;
  timeout block_timer_;
};

// The request text with the value of its Authorization line replaced by
// "***", for the log.
str mask_authorization(const str& request);
