#include "gui/call_features/call_features_events.h"

// The quiet defaults: a subscriber hears only what it overrides.
void call_features_events::action_url(const str&, const str&) {}
void call_features_events::message_shown(const str&, const str&, int, int) {}
void call_features_events::multicast_page_opened() {}
void call_features_events::multicast_page_closed() {}
void call_features_events::multicast_streams_changed() {}
