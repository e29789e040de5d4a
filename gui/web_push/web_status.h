#pragma once
// The web server's status texts of the GUI: its lines of the phone's
// statistics, the diagnostic pages of the GUI state and the identities,
// and the registration status line of an identity. What it reads of the
// GUI it asks of the host it is handed at construction.

#include "core/list.h"
#include "core/str.h"
#include "gui/state/reg_state.h"

// An identity as the status pages show it.
struct web_status_identity {
  str address;
  reg_state registration_state = reg_state::empty;
  str status_text;
};

// A call with its SIP leg, as the identities page lists it.
struct web_status_leg {
  bool outgoing = false;
  str call_id;
  int identity = 0;
  str state_name;
  str remote;
};

class gui_web_status_host {
 public:
  virtual ~gui_web_status_host() = default;
  virtual unsigned mwi_count() = 0;
  // The entries of a call list (1 missed, 2 dialled, 3 received).
  virtual unsigned call_list_size(int type) = 0;
  virtual unsigned tbook_count() = 0;
  // Settings URLs still to fetch, and whether the settings files loaded.
  virtual unsigned settings_url_count() = 0;
  virtual int settings_finished() = 0;
  // The contact managers' figures.
  virtual str contact_statistics() = 0;
  // The state name of each call, in the calls' order.
  virtual list<str> call_state_names() = 0;
  virtual str presence_text() = 0;
  virtual str state_name() = 0;
  virtual str backlight_mode_name() = 0;
  virtual int backlight_level() = 0;
  virtual int contrast() = 0;
  virtual list<str> selection_lines() = 0;
  virtual int led_count() = 0;
  virtual str led_mode_text(int led) = 0;
  virtual str led_color_text(int led) = 0;
  virtual web_status_identity identity(int index) = 0;
  virtual int current_identity() = 0;
  // The calls that have a SIP leg.
  virtual list<web_status_leg> call_legs() = 0;
  virtual str user_name(int index) = 0;
  virtual str user_host(int index) = 0;
  virtual str text(int id) = 0;
};

class gui_web_status {
 public:
  static constexpr int kIdentities = 12;

  explicit gui_web_status(gui_web_status_host& host) : host_(host) {}
  gui_web_status(const gui_web_status&) = delete;
  gui_web_status& operator=(const gui_web_status&) = delete;

  // The GUI's lines of the phone's statistics.
  str memory_statistics();
  // The GUI state and the identities as text for the diagnostic pages.
  str html_state_dump();
  str html_identities_dump();
  // The HTML state of the registration of identity index 0 to 11.
  str registrations_html(int index);

  str message_title;  // the pop-up message's title
  // lid's texts of the network and PC ports: speed and duplex, and link.
  str lan_port_speed_text;
  str pc_port_speed_text;
  str lan_port_link_text;
  str pc_port_link_text;

 private:
  gui_web_status_host& host_;
};
