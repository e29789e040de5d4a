#pragma once
// The connection slots that HTTP and HTTPS share, kept from being held by
// peers that never finish: one source address holds only a share of them,
// a TLS handshake must be done and each request complete within a bounded
// time from its first byte. Slow senders (one byte every few seconds, a
// handshake left half-open) are closed when their time is up, whatever
// the idle time-out says.
//
// A peer that finds no slot is not turned away: it waits, accepted but
// unread, in a room of at most kMaxWaiting peers (each for at most
// kWaitMs), until a slot frees that its source may take; the first in line
// of such peers takes it, so a source beyond its share waits while peers
// of other sources go ahead. While peers wait, keep-alive connections
// whose slot one of them may take give it up (an idle one soon, a busy one
// after some requests). Only when the room is full do the listeners stop
// accepting, and further peers wait in the listen backlog. A slot held by
// a peer that trickles (its request, or the bytes it owes before one, far
// behind the least rate the server asks for) is taken over by the first
// waiting peer while every slot is taken, so that a request sent whole is
// served while slow ones hold every slot.

#include <vector>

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
// Peers that wait for a slot, and how long each may: room for one tool
// that opens a few hundred connections at once.
constexpr int kMaxWaiting = 256;
constexpr int kWaitMs = 30000;
// The listen backlog: room for the peers that arrive while the waiting
// room is full.
constexpr int kBacklog = 128;

enum class admission { admitted, waiting, refused };
// A connection just accepted: admitted to a slot, kept waiting for one
// (it must not be read meanwhile), or refused (nothing kept) when even the
// waiting room is full.
[[nodiscard]] admission admit(TplSocket* connection);
// The waiting connection that takes a slot now, admitted to it (null when
// none may). When every slot is taken, that is the slot of the connection
// that trickles most, given in `slow`, which is to be closed: its release
// frees nothing.
[[nodiscard]] TplSocket* next_waiting(TplSocket** slow);
// After the received bytes were served: `pending` bytes of an unfinished
// request wait (0: none), `headers_done` when its blank line is among them.
void after_data(TplSocket* connection, int pending, bool headers_done);
// The connection goes (admitted or waiting).
void release(TplSocket* connection);
// The source address of the connection as text (kept from its accept).
str source_of(const TplSocket* connection);
// Admitted connections of the source now.
int count_of_source(const TplSocket* connection);
// Connections waiting for a slot.
int waiting_count();
// A waiting connection may take this admitted one's slot once it goes: an
// idle keep-alive connection gives its slot up after kYieldMs, a busy one
// after kYieldRequests requests.
bool slot_wanted(const TplSocket* connection);
// The `waiting` connection may take `holder`'s slot once it goes.
bool could_take(const TplSocket* waiting, const TplSocket* holder);
constexpr int kYieldMs = 50;
constexpr int kYieldRequests = 100;
// Counts a request of the connection; true when it is to be the last on
// this connection, so that a waiting peer gets the slot.
[[nodiscard]] bool request_yields(TplSocket* connection);
// True while a connection is admitted or waiting: the deadlines are then
// swept every kSweepMs by the server, which looks at the waiting peers
// again after each sweep (a peer may trickle by now).
bool any();
constexpr int kSweepMs = 1000;
// Closes the connections whose deadline has passed.
void sweep();
// The connections admitted or waiting.
std::vector<TplSocket*> connections();

}  // namespace web_slots
