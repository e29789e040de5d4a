/*
 * Gives every call feature event an empty body, so a subscriber can override one event without
 * having to define the rest. For the events that ask a question, the empty body leaves the
 * reference argument untouched, which makes the value the asker put there the default answer. An
 * asker therefore has to initialise that argument before raising the event.
 */
#include "gui/call_features/call_features_events.h"

// The quiet defaults: a subscriber hears only what it overrides.
void call_features_events::action_url(const str&, const str&) {}
void call_features_events::message_shown(const str&, const str&, int, int) {}
void call_features_events::multicast_page_opened() {}
void call_features_events::multicast_page_closed() {}
void call_features_events::multicast_streams_changed() {}
void call_features_events::number_entry_begun() {}
void call_features_events::number_entry_cleared() {}
void call_features_events::transfer_entry_preset(const str&) {}
void call_features_events::transfer_entry_cleared() {}
void call_features_events::other_calls_hold_due(channel_iterator) {}
void call_features_events::call_retrieve_due(channel_iterator, bool) {}
void call_features_events::all_calls_hold_due() {}
void call_features_events::media_restart_due(const str&) {}
void call_features_events::dial_due(int, const str&, const str&, const str&) {}
void call_features_events::function_key_pressed(const str&, bool&) {}
void call_features_events::remote_identity_text(const str&, str&) {}
void call_features_events::document_shown(bool&) {}
void call_features_events::dial_uri(const str&, unsigned, bool, bool, bool, str&) {}
void call_features_events::speed_dial(str&) {}
void call_features_events::dial_text(str&) {}
// With no override, `channel` comes back exactly as passed, so it has to start out invalid for
// "none allocated" to be recognisable.
void call_features_events::channel_allocation(int, bool, int, const str&, const str&, int, channel_iterator&) {}
void call_features_events::call_start(const str&, const str&, int, const str&, const str&, channel_iterator&) {}
