#pragma once
// An identity's registration record and its pieces: request sequences,
// the OCS service state, watched entities and the registration metrics.

#include <cstdint>

#include "Common/eventloop/timer.h"
#include "core/ip.h"
#include "core/list.h"
#include "core/str.h"
#include "sip/dialog_boss_publication.h"
#include "sip/message/sip_message.h"
#include "sip/presence_state.h"

class settings;
class sip_config;

// A Call-ID and the CSeq number of the last request sent under it.
struct request_sequence {
  str call_id;
  int cseq = 0;
};

// Service state of an "ocs" identity.
struct ocs_service_state {
  int available = 0;
  str text;

  void clear() {
    available = 0;
    text = str();
  }
  // Empty when available, else the "limited_func" language text (the
  // store's custom text first).
  str default_text(const settings* texts) const;
  str shown_text(const settings* texts) const { return text.empty() ? default_text(texts) : text; }
  static str explanation(const settings* texts);
  // Reads a "presence-state" header value; an empty value changes nothing.
  void update_from_header(const str& value, const settings* texts);
};

// An entity watched through an identity, with its dialogs.
struct watched_entity {
  str uri;
  str preferred_uri;  // where the presence server says to reach it
  str name;           // display name
  str status;         // activity text or basic status ("open", "closed")
  list<str> dialogs;   // dialog ids
  list<int> states;    // dialog state of each dialog, same order
  void clear_dialogs() {
    dialogs.clear();
    states.clear();
  }
  // 0 without dialogs, 2 when one dialog is in state 2, else 1.
  int state() const;
};

// Registration delays and outcomes of one identity, and the report texts.
struct registration_metrics {
  int interval = 300;
  int64_t started_us = 0;         // when the current REGISTER was sent; 0 none
  int64_t interval_start_us = 0;  // when the current report interval began
  str registrar;
  str contact;
  int contact_changed = 0;
  int first = 1;
  int delay_ms = 0;
  int status = 0;
  int delay_total = 0;
  int delay_count = 0;
  int successes = 0;
  int rsr = 0;
  int failures = 0;
  int timeouts = 0;
  int unauthorized = 0;
  int rdu = 0;

  void start(const str& registrar_text, const str& contact_text);
  // The report due after a final response, else empty.
  str finish(const sip_config& config, int status_code, int expires, const str& contact_text, const str& call_id);
  str format_report(bool per_registration, const str& call_id) const;
};

// The Contact last built from an identity's settings, with the stored
// setting texts and registration fields it was built from.
struct contact_memo {
  bool valid = false;
  bool use_registered = false;
  int reg_id = 0;
  str user, host, as_line, outbound, server_type, line_token;
  from_to_spec contact;
};

// One identity's registration state, as far as the transport uses it.
struct registration {
  int registered = 0;
  int active = 0;
  int switched_off = 0;
  str line_token;
  str gruu;
  int reg_id = 0;
  // The identity's settings as they were when it registered.
  str user_realname, user_name, user_host, user_pname, user_pass, user_hash;
  // The flow of the last REGISTER: transport, address bytes, port.
  str flow_transport;
  str flow_address;
  int flow_port = 0;
  host_port public_address;  // learnt by NAT discovery
  int waits_for_stun = 0;
  int last_register_cseq = 0;
  str connection_id;  // local address of the TCP/TLS connection it uses
  list<str> discovered;
  list<str> trusted;
  str outbound_proxies;  // comma-separated, from user_outbound
  contact_memo contact;  // of make_contact
  // ---- answers, redirects, STUN and keep-alive ----------------------------
  // line_token is the Contact "line" value, flow_address/flow_port the flow,
  // user_* the copies of the account settings, trusted/discovered the hosts.
  int logging_off = 0;
  int dialog_subscribed = 0;
  int shared_line_busy = 0;
  int shared_line_peer = 0;  // the last dialog subscriber came while the line was shared
  int keepalive_answered = 1;
  int no_auto_logoff = 0;
  str call_id;  // of every REGISTER of the identity
  request_sequence publish_sequence;
  presence_publication publication;
  PublishDlgInfoBoss boss_publication;
  str number_guessing_call_id;
  str proxy_config_call_id;
  str redirect_proxy;  // registrar learned from a 3xx
  list<str> redirects;  // registrars visited by 3xx since the last 2xx
  timeout redirect_proxy_timer;
  int cseq = 0;
  int answered = 0;
  sip_message last_register;  // the REGISTER last sent, for its challenge
  list<watched_entity> watched;
  registration_metrics metrics;
  int stun_tries = 0;
  host_port stun_server;
  str keepalive_transaction;  // transaction id of the STUN Binding Request
  timeout stun_timer;
  timeout keepalive_timer;
  str redial_call_id;
  str redial_target;
  int redial_state = 0;
  str user_q;
  int reregister_after_unregister = 0;
  int expires = 0;
  int granted_expires = 0;  // copy kept for the refresh
  int min_expires = 0;
  timeout nr_timer;
  str status_text;
  str address_text;
  timeout reregister_timer;
  int backoff_ms = -1;
  int backoff_max_ms = -1;
  ocs_service_state ocs_state;
  int inactive = 1;

  void stop_timers(bool all);
  void clear_flow();
  void add_discovered_host(const str& transport, const str& address);
  bool is_trusted_source(const str& transport, const str& address, const str& proxy) const;
  list<watched_entity>::iterator find_watched_entity(const str& uri);
  static list<watched_entity>::iterator find_watched_entity_in(const str& uri, list<watched_entity>& entities);
  bool settings_changed(const sip_config& config, int identity) const;
};

// "TCP:" style host entry: transport, ":" and the binary address as text.
str host_entry(const str& transport, const str& address);

// 16 random bytes for a STUN transaction.
str make_stun_transaction_id();
// A STUN Binding Request (RFC 3489) with a zero CHANGE-REQUEST.
str stun_binding_request(const str& transaction);

// The rtp_port_start / rtp_port_end settings.
