#pragma once
// The SIP stack. Only what the settings store uses is declared so far.

#include "core/list.h"
#include "core/str.h"

// Presence activity and role published for the phone.
struct presence_activity {
  str id;
  str def;
  str available;
  str text;
};

struct presence_role {
  str id;
  str def;
  str text;
};

class sip {
 public:
  // Set while the stack takes over a forwarding state from the server.
  bool applying_server_state = false;
  bool sip_tracing = true;
  bool flood_tracing = true;
  list<presence_activity> activities;
  list<presence_role> roles;

  void reboot_request(bool force, bool reset);
  void register_identities(int first_index, bool flag, bool retry_list);
  void set_forwarding_csta(const str& type, const str& number, bool active, const str& time);
  void set_do_not_disturb_csta(bool on, int identity_index);
};
