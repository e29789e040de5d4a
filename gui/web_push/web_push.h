#pragma once
// The call view pushed to the web page's clients: on each call event the
// GUI reports, an HTML fragment of the call (who rings, who talks, the
// party's picture, the links that accept, hang up or call back) followed
// by the call lists, sent while `with_flash` is on and someone listens.
// It reads the calls and the call lists it is handed at construction and
// pushes through the phone's host; the party text it asks by an event.

#include "core/event_list.h"
#include "core/str.h"

class CallListsUtils;
class gui_calls;
class gui_host;
class gui_settings_view;

// What the pushed view asks of the components beside it: each subscribes
// to gui_web_push::events for its own lifetime.
class web_push_events {
 public:
  virtual ~web_push_events() = default;
  // The remote party as the phone shows it; `text` holds the party itself
  // until a subscriber sets it.
  virtual void format_party(const str& party, str& text);
};

class gui_web_push {
 public:
  // All outlive the component.
  gui_web_push(gui_settings_view& settings, gui_host& host, gui_calls& calls, CallListsUtils& call_lists)
      : settings_(settings), host_(host), calls_(calls), call_lists_(call_lists) {}
  gui_web_push(const gui_web_push&) = delete;
  gui_web_push& operator=(const gui_web_push&) = delete;

  // The call view pushed to web clients (with_flash on): "RING",
  // "INTRUDE", "CONNECTED", "BUSY", "FREE", "FINISHED" or "CLOSED".
  void push_web_call_status(const str& event, const str& call_id, const str& text, const str& free_picture,
                            const str& ring_picture);
  str web_party_text(const str& party);
  // The fragment of an event; empty for an event name outside the list.
  str web_call_fragment(const str& event, const str& call_id, const str& text, const str& free_picture,
                        const str& ring_picture);
  // Sends the present call state to a new push client.
  void push_web_line_state();

  event_list<web_push_events> events;

 private:
  gui_settings_view& settings_;
  gui_host& host_;
  gui_calls& calls_;
  CallListsUtils& call_lists_;
};
