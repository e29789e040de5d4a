// What the key actions ask of the screens, and of the call features, the
// dialling, the documents and the action URLs the screens are handed.

#include "core/log.h"
#include "gui/minibrowser/browser.h"
#include "gui/screens/screens.h"

gui_screens::fkey_answers::fkey_answers(gui_screens& screens, const below& parts)
    : screens_(screens), action_urls_(parts.action_urls), registration_(parts.fkey_actions.events, *this) {}

void gui_screens::fkey_answers::logoff_all_requested() { unregister_all_identities(&screens_, nullptr); }
void gui_screens::fkey_answers::confirm_requested(int action) { screens_.confirm_action = action; }

// Pop-ups go the way the screens' own do.
void gui_screens::fkey_answers::message_requested(const str& title, const str& text, int ms, int flag) {
  screens_.events.raise(&screens_events::message_requested, title, text, ms, flag);
}

// The question is the browser's decision screen; its answer comes back as
// the action's fragment command.
void gui_screens::fkey_answers::decision_requested(const str& title, const str& text, bool yes, bool no, bool abort,
                                                   const str& action) {
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "decision question %s\n", action.c_str());
  screens_.documents_.browser().show_decision(title, text, yes, no, abort, action);
}

void gui_screens::fkey_answers::conference_mode_set(int mode) { screens_.features_.conference_mode = mode; }
void gui_screens::fkey_answers::pending_conference_finish_requested() { screens_.features_.finish_pending_conference(); }
void gui_screens::fkey_answers::deflect_requested(list<line_status>::iterator ringing, const str& target) {
  screens_.features_.deflect_call(ringing, target);
}
void gui_screens::fkey_answers::park_requested(list<line_status>::iterator channel, const str& target) {
  screens_.features_.park_channel_to(channel, target);
}
void gui_screens::fkey_answers::call_completion_unsubscribe_requested() {
  screens_.features_.call_completion_unsubscribe();
}

void gui_screens::fkey_answers::call_attempt_requested(list<line_status>::iterator channel, const str& dial_text,
                                                       const str& local_address, const str& display_name) {
  screens_.dialing_.call_attempt(channel, dial_text, local_address, display_name);
}
void gui_screens::fkey_answers::guess_completion_cleared() { screens_.dialing_.guess_completion.clear(); }

void gui_screens::fkey_answers::key_document_fetched(const WebUri& uri, const str& tag, int status,
                                                     const str& body) {
  screens_.documents_.browser().MbOnActionUrl(uri, tag, status, body);
}

void gui_screens::fkey_answers::dial_uri(const str& text, int identity, str& uri) {
  uri = screens_.dialing_.make_dial_uri(text, static_cast<unsigned>(identity), false, false, false);
}
// A key's call: a leading "tel:" dropped and the identity's number rules
// applied, as number entry does.
void gui_screens::fkey_answers::call_uri(const str& number, int identity, str& uri) {
  uri = screens_.dialing_.make_dial_uri(number, static_cast<unsigned>(identity), false, true, true);
}

void gui_screens::fkey_answers::redirect_always_target(int identity, str& target) {
  target = screens_.features_.redirect_always_target(identity);
}
void gui_screens::fkey_answers::redirect_always_active(int identity, bool& active) {
  active = screens_.features_.redirect_always_active(identity);
}
void gui_screens::fkey_answers::redirect_call(const str& call_id, const str& reason, const str& local_uri,
                                              int identity, bool& redirected) {
  redirected = screens_.features_.redirect_call(call_id, reason, local_uri, identity);
}
void gui_screens::fkey_answers::key_on_multicast(const str& key, bool& taken) {
  taken = screens_.features_.key_on_multicast(key);
}
void gui_screens::fkey_answers::blind_transfer_channel(list<line_status>::iterator* channel, const str& target,
                                                       bool& started) {
  started = screens_.features_.blind_transfer_channel(channel, target);
}

void gui_screens::fkey_answers::query_variables_replaced(WebUri& uri) {
  uri = action_urls_.replace_query_variables(uri, str(), str());
}
