#pragma once
// The connection slots that HTTP and HTTPS share, kept from being held by
// peers that never finish: one source address holds only a share of them,
// a TLS handshake must be done and each request complete within a bounded
// time from its first byte. Slow senders (one byte every few seconds, a
// handshake left half-open) are closed when their time is up, whatever
// the idle time-out says.

class TplSocket;

namespace web_slots {

// Slots all connections share, and the most one source address holds.
constexpr int kMaxConnections = 32;
constexpr int kMaxPerSource = 8;
// From the first byte of a request to its blank line, from there to the
// end of its body, and from the accept of a TLS connection to its first
// request byte.
constexpr int kHeaderMs = 10000;
constexpr int kBodyMs = 60000;
constexpr int kHandshakeMs = 10000;

// A connection just accepted: false (and nothing kept) when its source
// holds its share already.
[[nodiscard]] bool admit(TplSocket* connection);
// After the received bytes were served: `pending` bytes of an unfinished
// request wait (0: none), `headers_done` when its blank line is among them.
void after_data(TplSocket* connection, int pending, bool headers_done);
// The connection goes.
void release(TplSocket* connection);
// Connections of the source now.
int count_of_source(const TplSocket* connection);

}  // namespace web_slots
