#pragma once
// The connection slots that HTTP and HTTPS share, kept from being held by
// peers that never finish: one source address holds only a share of them,
// a TLS handshake must be done and each request complete within a bounded
// time from its first byte. Slow senders (one byte every few seconds, a
// handshake left half-open) are closed when their time is up, whatever
// the idle time-out says.
//
// A peer beyond its source's share is not turned away: it waits, accepted
// but unread, until a slot of its source frees (at most kMaxWaiting such
// peers, each for at most kWaitMs). Beyond the shared cap the listeners
// stop accepting, so further peers wait in the listen backlog, unless a
// slot is held by a peer that trickles (its request, or the bytes it owes
// before one, far behind the least rate the server asks for): a new peer
// takes that slot, so that a request sent whole is served while slow ones
// hold every slot.

#include "core/str.h"

class TplSocket;

namespace web_slots {

// Slots all connections share. One source address always gets its share of
// them, and more, up to kMaxPerSource, only while kKeptFree slots stay free
// for other addresses: one browser, office behind one address or tool is
// served at the concurrency it opens while the phone is otherwise quiet,
// and two busy sources still leave room for a third.
constexpr int kMaxConnections = 32;
constexpr int kSharePerSource = 8;
constexpr int kKeptFree = 16;
constexpr int kMaxPerSource = kMaxConnections - kKeptFree;
// From the first byte of a request to its blank line, from there to the
// end of its body, and from the accept of a TLS connection to its first
// request byte.
constexpr int kHeaderMs = 10000;
constexpr int kBodyMs = 60000;
constexpr int kHandshakeMs = 10000;
// The body must come at the least rate after a grace time from the blank
// line (as a hardened server's request time-outs ask): its time is the
// grace and a second for each kMinBodyBytesPerSec bytes that arrived, up
// to kBodyMs.
constexpr int kBodyGraceMs = 10000;
constexpr int kMinBodyBytesPerSec = 500;
// A peer trickles when what it sent lags this far behind the least rate
// (kMinBodyBytesPerSec from its accept or its request's first byte).
constexpr int kTrickleLagMs = 2000;
// Peers that wait for a slot of their source, and how long each may.
constexpr int kMaxWaiting = 64;
constexpr int kWaitMs = 30000;
// The listen backlog: room for the peers that arrive while all slots are
// busy.
constexpr int kBacklog = 128;

enum class admission { admitted, waiting, refused };
// A connection just accepted: admitted to a slot, kept waiting for one of
// its source (it must not be read meanwhile), or refused (nothing kept)
// when even the waiting room is full.
[[nodiscard]] admission admit(TplSocket* connection);
// After the received bytes were served: `pending` bytes of an unfinished
// request wait (0: none), `headers_done` when its blank line is among them.
void after_data(TplSocket* connection, int pending, bool headers_done);
// The connection goes. Returns the waiting connection of the same source
// that takes its slot now (null when none waits or it was a waiting one).
[[nodiscard]] TplSocket* release(TplSocket* connection);
// The source address of the connection as text (kept from its accept).
str source_of(const TplSocket* connection);
// Admitted connections of the source now.
int count_of_source(const TplSocket* connection);
// Connections waiting for a slot of their source.
int waiting_count();
// Another connection of this one's source waits for a slot: an idle
// keep-alive connection of the source gives its slot up after kYieldMs,
// a busy one after kYieldRequests requests.
bool source_waits(const TplSocket* connection);
constexpr int kYieldMs = 50;
constexpr int kYieldRequests = 100;
// Counts a request of the connection; true when it is to be the last on
// this connection, so that a waiting peer of its source gets the slot.
[[nodiscard]] bool request_yields(TplSocket* connection);
// The admitted connection that trickles most (other than `except`), null
// when none does. With `take`, its slot is marked as taken over: its
// release hands it to nobody waiting.
TplSocket* trickling(const TplSocket* except, bool take);
// Runs after each sweep of the deadlines (the listeners are looked at
// again: a peer may trickle by now).
void set_after_sweep(void (*hook)());

}  // namespace web_slots
