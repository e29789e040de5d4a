#include "gui/calls/calls_events.h"

// The quiet defaults: a subscriber hears only what it overrides.
void calls_events::call_status(const str&, const str&, const str&, const str&, const str&) {}
void calls_events::call_action(const str&, const str&) {}
void calls_events::park_ended() {}
