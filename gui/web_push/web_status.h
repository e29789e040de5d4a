#pragma once
// The web server's status texts of the GUI: its lines of the phone's
// statistics, the diagnostic pages of the GUI state and the identities,
// and the registration status line of an identity. It reads the
// components below it that it is handed at construction; what it shows of
// the others its caller hands in.

#include "core/list.h"
#include "core/str.h"

class CallLists;
class SelectionListCtx;
class gui_calls;
class gui_display;
class gui_identities;
class gui_state_machine;
struct gui_services;

// What the statistics show of the components beside the status texts;
// their caller hands it in.
struct web_status_extras {
  unsigned tbook_records = 0;  // the phone book's entries
  str contact_statistics;      // the contact managers' figures
};

// What the state page shows of the keys and the screens; its caller hands
// it in.
struct web_state_extras {
  int contrast = 0;
  // Each LED's mode and colour texts, in the LEDs' order.
  list<str> led_modes;
  list<str> led_colors;
};

class gui_web_status {
 public:
  static constexpr int kIdentities = 12;

  // All outlive the component.
  gui_web_status(gui_services& services, gui_calls& calls, gui_identities& identities, gui_display& display,
                 gui_state_machine& machine, SelectionListCtx& selection, CallLists& call_lists)
      : services_(services),
        calls_(calls),
        identities_(identities),
        display_(display),
        machine_(machine),
        selection_(selection),
        call_lists_(call_lists) {}
  gui_web_status(const gui_web_status&) = delete;
  gui_web_status& operator=(const gui_web_status&) = delete;

  // The GUI's lines of the phone's statistics.
  str memory_statistics(const web_status_extras& extras);
  // The GUI state and the identities as text for the diagnostic pages.
  str html_state_dump(const web_state_extras& extras);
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
  gui_services& services_;
  gui_calls& calls_;
  gui_identities& identities_;
  gui_display& display_;
  gui_state_machine& machine_;
  SelectionListCtx& selection_;
  CallLists& call_lists_;
};
