#pragma once
// The fetches' events, answered on what this GUI owns: provisioning notes
// TFTP fetches and runs the software update (on this GUI as its host),
// and qelt://mb_exit and the pop-ups go to the browser built on first use.

#include "gui/fetch/fetch.h"

class gui_object;

class gui_fetch_wiring final : public fetch_events {
 public:
  // Subscribed to the fetches of `gui`, which outlives it.
  explicit gui_fetch_wiring(gui_object& gui);
  gui_fetch_wiring(const gui_fetch_wiring&) = delete;
  gui_fetch_wiring& operator=(const gui_fetch_wiring&) = delete;

  void tftp_fetch_made() override;
  void minibrowser_exit() override;
  void close_message(int id) override;
  void show_message(const str& title, const str& text, int ms, int id) override;
  void software_update(const str& url) override;

 private:
  gui_object& gui_;
  event_subscription<fetch_events> registration_;
};
