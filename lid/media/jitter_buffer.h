#pragma once
// The receive jitter buffer of a voice channel (setting jb): packets are
// kept in sequence order; above the drop depth the oldest go; after
// running empty, playout waits for a depth that grows by one packet each
// time, up to the wait-depth limit. Depths are given in milliseconds and
// counted in packets of the received frame length.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"

class jitter_buffer {
 public:
  void configure(int drop_depth_ms, int wait_limit_ms);
  void clear();
  // A received RTP packet (already checked and decrypted).
  void push(const str& packet);
  // The packet to play for this packet time; false while buffering.
  bool pop(str& packet);
  int size() const { return packets_.size(); }
  int wait_depth() const { return wait_depth_; }
  uint32_t dropped() const { return dropped_; }

  // Frame length in ms of a payload: bytes / 8 when a multiple of 80, the
  // byte count when a multiple of 10, else 20.
  static int frame_ms(int payload_bytes);

 private:
  struct entry {
    uint32_t index;  // extended sequence number
    str packet;
  };
  int packets_of(int ms) const;

  int drop_depth_ms_ = 40;
  int wait_limit_ms_ = 160;
  int frame_ms_ = 20;
  list<entry> packets_;
  bool waiting_ = true;
  int wait_depth_ = 1;
  bool have_last_ = false;
  uint32_t last_index_ = 0;  // highest index pushed
  uint32_t played_index_ = 0;
  bool played_any_ = false;
  uint32_t dropped_ = 0;
};
