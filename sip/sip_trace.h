#pragma once
// The last 64 SIP packets sent or received, for the trace web page.

#include "core/str.h"

// The phone's local time as "d/m/yyyy hh:mm:ss" (":mmm" with millis).
str local_time_text(bool with_millis);

class sip_trace {
 public:
  static constexpr int kSize = 64;
  struct entry {
    int direction = 0;  // 1 received, 0 sent
    str packet;
    str peer;  // transport ":" address ":" port
    str time;
  };

  entry entries[kSize];
  int next = 0;
  int count = 0;
  int flood = 1;    // record registration and subscription traffic too
  int enabled = 1;

  void record(const str& packet, const str& peer, int direction);
  // Index 0 is the oldest kept entry; empty past the newest.
  str entry_html(int index) const;
  void clear();
};
