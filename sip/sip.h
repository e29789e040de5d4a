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

// One call leg of the stack.
struct connection {
  int dialog_state = 0;  // 4 confirmed, 5 terminated
  int identity = 0;
  str end_reason_code;
  str end_reason_text;
  void set_dialog_state(int state);
};

class connection_list {
 public:
  // The call leg with that call id; null when there is none.
  connection* find_by_call_id(const str& call_id);
};

class sip {
 public:
  // Set while the stack takes over a forwarding state from the server.
  bool applying_server_state = false;
  bool sip_tracing = true;
  bool flood_tracing = true;
  list<presence_activity> activities;
  list<presence_role> roles;
  connection_list connections;
  // Set while plug-and-play provisioning is still to run.
  int pnp_pending = 1;

  void reboot_request(bool force, bool reset);
  void register_identities(int first_index, bool flag, bool retry_list);
  void set_forwarding_csta(const str& type, const str& number, bool active, const str& time);
  void set_do_not_disturb_csta(bool on, int identity_index);

  // Media streams over TCP tunnels ("RP" RTP, "RC" RTCP and the call id).
  void on_rtp_tcp_accept(const str& name, const str& remote);
  void on_rtcp_tcp_accept(const str& name, const str& remote);
  void on_rtp_closed(const str& name, const str& message);
  void on_rtp_stats(const str& name, const str& message);
  // Ends the call with that call id (direction tag 0).
  void set_call_direction_tag(const str& call_id, int tag);
  bool is_ocs_identity(int identity);
  // The presence model's agent-state callback.
  static void set_agent_state_csta(const str& state);
};
