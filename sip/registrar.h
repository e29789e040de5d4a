#pragma once
// Pieces of an identity's registration record: request sequences, the OCS
// service state, watched entities and the registration metrics.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"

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
  // Empty when available, else the "limited_func" language text.
  str default_text() const;
  str shown_text() const { return text.empty() ? default_text() : text; }
  static str explanation();
  // Reads a "presence-state" header value; an empty value changes nothing.
  void update_from_header(const str& value);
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
  str finish(int status_code, int expires, const str& contact_text, const str& call_id);
  str format_report(bool per_registration, const str& call_id) const;
};

// "TCP:" style host entry: transport, ":" and the binary address as text.
str host_entry(const str& transport, const str& address);

// Four lowercase hex digits of ((random 16 bits & mask) | bits).
str random_hex_group(int mask, int bits);

// 16 random bytes for a STUN transaction.
str make_stun_transaction_id();
// A STUN Binding Request (RFC 3489) with a zero CHANGE-REQUEST.
str stun_binding_request(const str& transaction);

// The rtp_port_start / rtp_port_end settings.
void get_rtp_port_range(unsigned short& start, unsigned short& end);
