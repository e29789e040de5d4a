// The events' default bodies, and the questions the component asks
// through them.

#include "gui/fkey_actions/fkey_actions_events.h"

#include "gui/fkey_actions/fkey_actions.h"

void fkey_actions_events::logoff_all_requested() {}
void fkey_actions_events::confirm_requested(int) {}
void fkey_actions_events::message_requested(const str&, const str&, int, int) {}
void fkey_actions_events::decision_requested(const str&, const str&, bool, bool, bool, const str&) {}
void fkey_actions_events::conference_mode_set(int) {}
void fkey_actions_events::pending_conference_finish_requested() {}
void fkey_actions_events::deflect_requested(list<line_status>::iterator, const str&) {}
void fkey_actions_events::park_requested(list<line_status>::iterator, const str&) {}
void fkey_actions_events::call_completion_unsubscribe_requested() {}
void fkey_actions_events::call_attempt_requested(list<line_status>::iterator, const str&, const str&,
                                                 const str&) {}
void fkey_actions_events::guess_completion_cleared() {}
void fkey_actions_events::key_document_fetched(const WebUri&, const str&, int, const str&) {}
void fkey_actions_events::dial_uri(const str&, int, str&) {}
void fkey_actions_events::call_uri(const str&, int, str&) {}
void fkey_actions_events::redirect_always_target(int, str&) {}
void fkey_actions_events::redirect_always_active(int, bool&) {}
void fkey_actions_events::redirect_call(const str&, const str&, const str&, int, bool&) {}
void fkey_actions_events::key_on_multicast(const str&, bool&) {}
void fkey_actions_events::blind_transfer_channel(list<line_status>::iterator*, const str&, bool&) {}
void fkey_actions_events::query_variables_replaced(WebUri&) {}

// ---- The component's questions ----

str gui_fkey_actions::make_dial_uri(const str& text, int identity) {
  return events.ask(&fkey_actions_events::dial_uri, str(), text, identity);
}

str gui_fkey_actions::redirect_always_target(int identity) {
  return events.ask(&fkey_actions_events::redirect_always_target, str(), identity);
}

str gui_fkey_actions::make_call_uri(const str& number, int identity) {
  return events.ask(&fkey_actions_events::call_uri, str(), number, identity);
}

bool gui_fkey_actions::redirect_always_active(int identity) {
  return events.ask(&fkey_actions_events::redirect_always_active, false, identity);
}

bool gui_fkey_actions::redirect_call(const str& call_id, const str& reason, const str& local_uri, int identity) {
  return events.ask(&fkey_actions_events::redirect_call, false, call_id, reason, local_uri, identity);
}

bool gui_fkey_actions::key_on_multicast(const str& key) {
  return events.ask(&fkey_actions_events::key_on_multicast, false, key);
}

WebUri gui_fkey_actions::replace_query_variables(const WebUri& uri) {
  return events.ask(&fkey_actions_events::query_variables_replaced, WebUri(uri));
}

bool gui_fkey_actions::blind_transfer_channel(channel_iterator* channel, const str& target) {
  return events.ask(&fkey_actions_events::blind_transfer_channel, false, channel, target);
}
