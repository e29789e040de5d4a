#pragma once
// What the browser asks of the components beside and above it (the phone
// book, the keys' LEDs, dialling, the call features, the action URLs):
// each subscribes to browser::events for its own lifetime. A question's
// answer keeps the value it is raised with unless a subscriber sets it.

#include "core/event_list.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"

namespace minibrowser {

class browser_events {
 public:
  virtual ~browser_events() = default;

  // ---- Tells ----
  // A function key's LED by its number, mode ("On", "Blink", ...) and colour.
  virtual void set_led_by_name(int /*number*/, const str& /*mode*/, const str& /*colour*/) {}
  virtual void cmc_for_active_call(bool /*end*/) {}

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
