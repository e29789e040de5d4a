#pragma once
// What the browser asks of and tells the components beside and above it
// (the phone book, the keys' LEDs and dispatch, dial URIs, the call
// features, the key actions, the action URLs' query values, provisioning): each subscribes to browser::events for its
// own lifetime. A question's answer keeps the value it is raised with
// unless a subscriber sets it.

#include <functional>

#include "core/event_list.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"

namespace minibrowser {

// Soft-key ids: Ok, abort and reload, and the first of the four document
// keys (60..63, pressed as "F_REMOTE_F1".."F_REMOTE_F4").
constexpr int kSoftkeyOk = 1;
constexpr int kSoftkeyAbort = 75;
constexpr int kSoftkeyUpdate = 91;
constexpr int kSoftkeyDocument = 60;

// What a document's URL fragment or menu action asks the phone to do; the
// browser decides whether and when, the component that owns it carries it
// out.
enum class effect {
  notify_identities,       // identities re-apply changed settings
  reset_swupd_failed,      // phone::reset_swupd_failed
  clear_swupd_failed_flag, // the phone's failed-update flag
  check_firmware,
  software_update,         // start the pending update
  software_update_start,   // start with the stored URL
  software_update_cancel,
  look_up_firmware_via_dns,
  barge_in,                // the answer to the barge-in question ("yes" barges in)
  agent_key,               // value: the key name
};

// Told by the selection list about a change of the selected item, once
// the selection rested for `arg` milliseconds.
using list_listener = std::function<void(int arg, const str& selected_value)>;

// A fetch result: HTTP status (or a client's own code) and the body.
using fetch_done = std::function<void(int status, const str& body)>;

class browser_events {
 public:
  virtual ~browser_events() = default;

  // ---- Tells ----
  // A function key's LED by its number, mode ("On", "Blink", ...) and colour.
  virtual void set_led_by_name(int /*number*/, const str& /*mode*/, const str& /*colour*/) {}
  virtual void cmc_for_active_call(bool /*end*/) {}
  // A key a pop-up does not use, carried out as the phone's keys do.
  virtual void execute_key(const str& /*key*/) {}
  // What a document's URL fragment or menu action asks the phone to do.
  virtual void run(effect /*what*/, const str& /*value*/) {}

  // ---- Questions ----
  // The entries of the local phone book as list texts, with the data of
  // each (its record id); none by default.
  virtual void addressbook_list(list<str>& /*items*/, list<str>& /*values*/) {}
  // The dialable URI of a number for the outgoing identity; empty by default.
  virtual void make_dial_uri(const str& /*number*/, str& /*uri*/) {}
  // A function-key definition text without its type word; raised with the
  // whole text.
  virtual void remove_cmd(str& /*definition*/) {}
  // The query values beginning with '$' replaced by the phone's values;
  // raised with the address as it is.
  virtual void replace_query_variables(WebUri& /*uri*/) {}
};

using browser_events_registration = event_subscription<browser_events>;

}  // namespace minibrowser
