#pragma once
// The phone's side of gui_host: what its GUI asks of the phone, the web
// server and the TR-069 client.

#include "gui/base/services.h"
#include "provisioning/provisioning_host.h"

class phone;

class phone_gui_host : public gui_host {
 public:
  explicit phone_gui_host(phone& ph) : ph_(ph) {}

  void send_state(gui_state state, const char* method) override;
  void send_clock_offset() override;
  DisplayDevice* display() override;
  bool drives_audio() const override { return true; }
  str page_dir() const override;
  bool has_web_push_clients() override;
  void push_web_status(const str& fragment) override;
  bool web_dialing_allowed() override;
  unsigned max_conference_members() const override;
  void request_reboot(bool force, bool reset) override;
  void identities_unregistered() override;
  bool update_failed() const override;
  bool update_confirmation_pending() const override;
  bool reboot_pending() const override;
  void set_update_confirmation_pending(bool pending) override;
  void reset_failed_update() override;
  void clear_failed_update() override;
  void start_tr69() override;
  void pause_watchdog(int seconds) override;

 private:
  phone& ph_;
};
