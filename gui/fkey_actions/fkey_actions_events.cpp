#include "gui/fkey_actions/fkey_actions_events.h"

void fkey_actions_events::logoff_all_requested() {}
void fkey_actions_events::confirm_requested(int) {}
void fkey_actions_events::message_requested(const str&, const str&, int, int) {}
void fkey_actions_events::decision_requested(const str&, const str&, bool, bool, bool, const str&) {}
