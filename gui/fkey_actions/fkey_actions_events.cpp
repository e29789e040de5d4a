#include "gui/fkey_actions/fkey_actions_events.h"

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
