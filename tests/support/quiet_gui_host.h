#pragma once
// The phone as a GUI outside a phone sees it: no display device, no audio,
// no web server, no update marks.

#include "gui/base/services.h"

class quiet_gui_host : public gui_host {
 public:
  // The call audio controller runs only for a host that drives the audio.
  bool audio = false;
  void send_state(gui_state, const char*) override {}
  void send_clock_offset() override {}
  DisplayDevice* display() override { return nullptr; }
  bool drives_audio() const override { return audio; }
  str page_dir() const override { return str("html/"); }
  bool has_web_push_clients() override { return false; }
  void push_web_status(const str&) override {}
  bool web_dialing_allowed() override { return false; }
  unsigned max_conference_members() const override { return 3; }
  void request_reboot(bool, bool) override {}
  void identities_unregistered() override {}
  bool update_failed() const override { return false; }
  bool update_confirmation_pending() const override { return false; }
  bool reboot_pending() const override { return false; }
  void set_update_confirmation_pending(bool) override {}
  void reset_failed_update() override {}
  void clear_failed_update() override {}
  void start_tr69() override {}
  void pause_watchdog(int) override {}
};
