#pragma once
// What the audio asks of the calls, answered for a phone without calls:
// nothing rings or talks, no melody, no phone-book caller.

#include "gui/audio/audio.h"

class quiet_audio_host : public gui_audio_host {
 public:
  bool has_calls() override { return false; }
  int ringing_calls() override { return 0; }
  bool ringing_call(audio_ringing_call&) override { return false; }
  void mark_ring_delay_started() override {}
  bool talking_call(audio_talking_call&) override { return false; }
  bool handset_off_hook() override { return false; }
  int muted() override { return 0; }
  str alert_info_uri() override { return str(); }
  str alert_info_param() override { return str(); }
  WebUri ringer_source_melody() override { return WebUri(); }
  bool phone_book_caller(const str&, str&, str&) override { return false; }
  void set_ringer_source_melody(const WebUri&) override {}
  timeout& ring_timer() override { return ring_; }

 private:
  timeout ring_;
};
