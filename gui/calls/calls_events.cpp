#include "gui/calls/calls_events.h"

// The quiet defaults: a subscriber hears only what it overrides.
void calls_events::call_status(const str&, const str&, const str&, const str&, const str&) {}
void calls_events::call_action(const str&, const str&) {}
void calls_events::park_ended() {}
void calls_events::call_changed() {}
void calls_events::offered_call_refused(const str&, const str&, const str&, int) {}
void calls_events::call_rings(list<line_status>::iterator) {}
void calls_events::call_completion_offer_waits() {}
void calls_events::call_completion_request_dropped() {}
void calls_events::call_completion_watch_ended() {}
void calls_events::ring_time_over() {}
void calls_events::talking_call_left() {}
void calls_events::conference_started() {}
void calls_events::conference_rejoined() {}
void calls_events::conference_left() {}
void calls_events::transfer_partner_gone(unsigned) {}
void calls_events::pending_conference_done() {}
void calls_events::line_key_call_allocated() {}
void calls_events::call_to_place(list<line_status>::iterator, const str&, const str&, const str&) {}
void calls_events::call_ended_over_document() {}
void calls_events::incoming_call_denied(const str&, const str&, int, bool) {}
void calls_events::message_to_show(const str&, const str&, int) {}
void calls_events::context_keys_due(const line_status&) {}
void calls_events::dial_text_cleared() {}
void calls_events::key_pressed(const str&, bool) {}
void calls_events::remote_party_named(const str&, const str&, const ContactId&) {}
void calls_events::waiting_key_tone_due() {}
void calls_events::contact_texts(const ContactId&, bool, list<str>&) {}
void calls_events::call_for_text(const line_status&, str&) {}
void calls_events::call_screen_due() {}
void calls_events::party_text(const str&, str&) {}
void calls_events::contact_for_numbers(const list<str>&, int, bool, ContactId&) {}
void calls_events::caller_in_phone_book(const str&, const str&, str&, bool&) {}
void calls_events::incoming_caller_contact(const str&, const str&, int, ContactId&) {}
void calls_events::document_key_tone_mode(int&) {}
void calls_events::dial_text(str&) {}
void calls_events::monitor_screen_due(bool&) {}
void calls_events::multicast_active(bool&) {}
void calls_events::shared_line(int, bool&) {}
void calls_events::function_key_count(int&) {}
void calls_events::fkey_type(int, str&) {}
void calls_events::fkey_identity_text(int, str&) {}
void calls_events::line_key_dialog_state(int, monitor_state&) {}
void calls_events::find_line_key(const str&, const str&, int&) {}
void calls_events::call_from_fkey(bool&) {}
void calls_events::is_function_key(const str&, bool&) {}
void calls_events::fixed_key_is_configured(const str&, bool&) {}
void calls_events::fixed_key_definition(const str&, str&, str&) {}
void calls_events::function_key_pressed(const str&, bool&) {}
void calls_events::agent_key(const str&, bool&) {}
void calls_events::number_entry_key(const str&, bool&) {}
void calls_events::transfer_key(bool&) {}
void calls_events::cmc_key(bool&) {}
void calls_events::conference_key(bool&) {}
void calls_events::transfer_call(const str&, const str&, bool, bool, int&) {}
