#pragma once
// The last 64 SIP packets sent or received, for the trace web page.

#include "core/str.h"

#include <cstdint>

// The phone's local time as "d/m/yyyy hh:mm:ss" (":mmm" with millis).
str local_time_text(bool with_millis);
// The same text for a local time (seconds and milliseconds).
str local_time_text(int64_t seconds, int millis, bool with_millis);

class sip_trace {
 public:
  static constexpr int kSize = 64;
  struct entry {
    int direction = 0;  // 1 received, 0 sent
    str packet;
    str peer;  // transport ":" address ":" port
    // The entry's own buffers that packet and peer are copied into; they
    // grow only for a longer text, so the trace keeps no message's memory.
    str packet_store, peer_store;
    int64_t seconds = 0;  // local time, written out when the page asks
    int millis = 0;
  };

  entry entries[kSize];
  int next = 0;
  int count = 0;
  int flood = 1;    // record registration and subscription traffic too
  int enabled = 1;

  void record(const str& packet, const str& peer, int direction);
  // The same with the peer as transport, host and port: its text is
  // written straight into the entry.
  void record(const str& packet, const str& transport, const str& host, int port, int direction);
  // Index 0 is the oldest kept entry; empty past the newest.
  str entry_html(int index) const;
  void clear();

 private:
  // The entry the packet goes into, with packet and time set; null when
  // the trace keeps no such packet.
  entry* take(const str& packet, int direction);
};
