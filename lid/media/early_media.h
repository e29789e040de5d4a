#pragma once
// Ringback or early media of a voice channel: mode 0 off; 1 waiting for
// early-media RTP, which falls back to the loaded tone script when none
// has arrived within the time-out; 2 playing the tone script as ringback.

#include <cstdint>

class early_media {
 public:
  void set_timeout(int ms) { timeout_ms_ = ms; }
  int timeout() const { return timeout_ms_; }
  // A request for 1 while already 1 or 2 changes nothing.
  void set_mode(int mode, int64_t now_ms);
  int mode() const { return mode_; }
  // An RTP packet of the channel arrived.
  void packet_arrived() { got_rtp_ = true; }
  // Runs the time-out; true when it has just switched to ringback.
  bool tick(int64_t now_ms);
  // Whether the tone player's script is to be heard.
  bool plays_ringback() const { return mode_ == 2; }

 private:
  int mode_ = 0;
  int timeout_ms_ = 1000;
  int64_t start_ms_ = 0;
  bool got_rtp_ = false;
};
