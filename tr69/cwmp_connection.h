#pragma once
// Connection requests of the ACS: HTTP GETs on lid's TCP tunnel "TR69",
// checked with HTTP Digest and answered over the tunnel.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/list.h"
#include "core/str.h"

// One accepted connection of the tunnel.
struct html_request {
  // Running number of the records made in the process (1, 2, ...); a copy
  // keeps it.
  int serial;
  int tunnel_number;
  // The peer's address without its port; empty when lid did not name it.
  str source;
  // Bytes waiting to be sent on the connection.
  str send_buffer;
  explicit html_request(int tunnel);
  static int next_serial;
};

class connection_requests {
 public:
  // Challenges without a success before requests are refused for a minute.
  // Counted for each source address on its own, so that requests from
  // elsewhere never block the ACS's own.
  static constexpr int kAttemptLimit = 25;
  // Wrong credentials are counted for the phone as a whole too, so that a
  // guesser gains nothing by changing addresses: after this many from
  // anywhere every address refused for kBlockMs, but for the addresses
  // that were accepted before. A failure-free kBlockMs clears the count.
  // An address accepted before is never refused: it is challenged, and its
  // right credentials get in, whatever its own count or the phone's; its
  // wrong ones count for the phone as a whole like any other.
  static constexpr int kPhoneFailureLimit = 25;
  // Addresses remembered for having been accepted.
  static constexpr int kMaxTrusted = 8;
  // Sources whose failures are remembered at most; the one seen longest
  // ago makes room.
  static constexpr int kMaxSources = 32;
  static constexpr int kBlockMs = 60000;
  static constexpr int kPieceBytes = 8000;
  // Open connections kept at most; a new one drops the oldest record, a
  // stranger's first.
  static constexpr int kMaxConnections = 16;

  // `send` gets each finished LPCP message (without CSeq handling: the
  // caller's writer adds it); `accepted` runs once for each accepted
  // request.
  using lpcp_fn = std::function<void(const str& words, int tunnel, const str& body)>;
  connection_requests(lpcp_fn send, std::function<void()> accepted);
  ~connection_requests();
  connection_requests(const connection_requests&) = delete;
  connection_requests& operator=(const connection_requests&) = delete;

  // `remote`: the peer as lid names it ("address:port").
  void on_accept(int tunnel, const str& remote = str());
  // One received PDU, taken as a whole request. With `user` or `password`
  // empty every GET is accepted.
  void on_data(int tunnel, const str& data, const str& user, const str& password, const str& realm);

  list<html_request>::iterator find_connection(int tunnel);
  int open_connections() const { return connections_.count(); }
  // Challenges without a success of the source (an address without port).
  int attempts(const str& source = str()) const;
  bool blocked(const str& source = str()) const;
  // The phone-wide block of sources not accepted before holds now.
  bool blocked_for_strangers();
  // Ends every block.
  void end_block() {
    sources_.clear();
    failures_ = 0;
    phone_blocked_until_ms_ = 0;
  }

 private:
  struct issued_nonce {
    str nonce, opaque;
    unsigned last_nc = 0;
    bool to_trusted = false;  // issued to an address accepted before
  };
  bool check_digest(const str& authorization, const str& method, const str& user, const str& password,
                    const str& realm);
  void challenge(list<html_request>::iterator c, const str& realm);
  void send_on_connection(list<html_request>::iterator c, const str& text);
  void close_connection(list<html_request>::iterator c);
  struct source_record {
    str address;
    int attempts = 0;
    int64_t blocked_until_ms = 0;  // 0: not blocked
    int64_t last_ms = 0;
  };
  source_record* source_of(const str& address, bool create);
  const source_record* find_source(const str& address) const;
  void count_failure();
  bool trusted(const str& address) const;
  void refuse(list<html_request>::iterator c);

  lpcp_fn send_;
  std::function<void()> accepted_;
  list<html_request> connections_;  // newest first
  std::vector<issued_nonce> nonces_;  // newest last
  std::vector<source_record> sources_;
  int failures_ = 0;  // wrong credentials from anywhere
  int64_t last_failure_ms_ = 0;
  int64_t phone_blocked_until_ms_ = 0;  // 0: not blocked
  std::vector<str> trusted_;            // accepted before, oldest first
};

// The request text with the value of its Authorization line replaced by
// "***", for the log.
str mask_authorization(const str& request);
