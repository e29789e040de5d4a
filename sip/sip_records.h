#pragma once
// Records the SIP stack keeps beside its call legs: failed destinations
// (dirty hosts), the dialogs of a watched entity as a dialog-info document
// describes them, and the group entry of a contact-group document.

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"

class xml_tree;

// One failed destination (transport, host, port), kept for a while so that
// routing avoids it; with health checks on it is probed by OPTIONS.
struct dirty_host {
  int id = 0;
  str transport;
  str host;
  int port = 0;
  timeout expiry;        // removes the entry
  int state = 0;         // 0 down, 1 quarantine (the host answered a check)
  int num_requests = 0;  // health checks sent
  int ttl = 0;           // seconds of expiry as last given
  timeout health_check;  // starts the next check
  timeout quarantine;    // ends the quarantine period
  str check_call_id;     // Call-ID of this host's checks; empty before the first
};

// One confirmed dialog of a watched entity.
struct dialog_info {
  str id;
  str call_id;
  str local_tag;
  str remote_tag;
  int state = 0;  // 1 confirmed, 2 confirmed and held (media not rendered)
  str remote_target;
  str remote_display;
  str remote_identity;
  str entity;

  // "Replaces: call-id;from-tag=local;to-tag=remote"
  str replaces_header() const;
};

// The dialogs of one watched URI (the entity's own URI is `uri`).
struct watched_dialogs {
  str uri;
  list<dialog_info> dialogs;

  // Replaces the list from a dialog-info document: confirmed dialogs only,
  // in document order, none whose local or remote target is own_uri; unless
  // all_dialogs, only those whose local target is the entity's URI.
  void read_dialog_info(const xml_tree& document, const str& own_uri, bool all_dialogs);
  // 0 no dialog, 1 in a call, 2 a held call.
  int dialog_status() const;
  void clear_dialogs() { dialogs.clear(); }
  void remove_dialogs_of(const str& entity);
  bool find_dialog_by_target(dialog_info& out, const str& uri) const;
  bool find_held_dialog(dialog_info& out) const;
};

// One group of a contact-group document.
struct group_entry {
  str id;
  str name;
  bool is_distribution_group = false;
  str email;

  group_entry() = default;
  explicit group_entry(const str& xml);
};

class from_to_spec;
// Pieces of the subscription table rows of the status pages: the address
// cell (user "@" host in lower case), the seconds a timer has left
// (2147483647 when it is not running) and one escaped row of four cells.
str subscription_address(const from_to_spec& party);
str subscription_remaining(const timeout& t);
str subscription_table_row(const from_to_spec& from, const from_to_spec& to, const str& event, const str& state);
