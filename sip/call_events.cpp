#include "sip/call_events.h"

// The quiet defaults: a subscriber hears only what it overrides.
void call_events::if_ring(const str&, int, const str&, const str&, const str&, const str&, const str&, int, const str&,
                          const str&, int, int, const list<str>&, const str&, const str&) {}
void call_events::if_ring_ice_ok(const str&) {}
void call_events::if_ringing(const str&, const str&, const str&, int) {}
void call_events::if_connected(const str&, int, int) {}
void call_events::if_talkagain(const str&, int) {}
void call_events::if_state(const str&, const str&) {}
void call_events::if_remote_party(const str&, const str&, const str&, const str&, int, int, int, int) {}
void call_events::if_alert_info(const str&, const str&) {}
void call_events::if_incoming_call_info(const str&, const str&, const str&, const str&) {}
void call_events::if_challenge(const str&, const str&, const str&) {}
void call_events::reset_channel_text(const str&) {}
void call_events::SipReportsEndOfIncomingCall(const str&, const str&, const str&, const str&, int) {}
void call_events::set_fkey_dialog_state(const str&, const str&) {}
void call_events::if_busy(const str&, const str&, const str&) {}
void call_events::if_unreach(const str&, const str&, const str&) {}
void call_events::if_call_failed(const str&, const str&) {}
void call_events::if_early_media(const str&) {}
void call_events::ring_or_early_media(const str&, const str&) {}
void call_events::InterfaceCallProgress(const str&, bool) {}
void call_events::If_Registration(const str&, const str&, const str&, const str&, const str&) {}
void call_events::If_logoff(int, int) {}
void call_events::IfOcsBossAdminState(int, int) {}
void call_events::reset_identity_states(bool) {}
void call_events::load_config() {}
void call_events::if_hold(const str&) {}
void call_events::if_call_changed(const str&) {}
void call_events::if_call_finished(const str&) {}
void call_events::if_hold_reject(const str&, int) {}
void call_events::InterfaceRetrieveRejected(const str&, int) {}
void call_events::if_transfer_done(const str&, int) {}
void call_events::if_refer(const str&, const str&, const str&, const str&) {}
void call_events::if_set_channel_text(const str&, const str&) {}
void call_events::InterfaceWaitingOnNtp() {}
void call_events::drop_first_channel_contact(const str&) {}
void call_events::if_talk_hold_event(const str&, const str&) {}
void call_events::if_desktop_message(const str&, const str&, const str&, const str&, const from_to_spec&, const str&) {}
void call_events::if_mwi_account(const str&, const str&, const str&) {}
void call_events::show_message(const str&, const str&, int, int) {}
void call_events::send_action_url(const str&, const str&, const str&, int) {}
void call_events::if_shared_line_state(const str&, const str&, const str&) {}
void call_events::if_line_seize(const str&, bool) {}
void call_events::if_check_sync() {}
void call_events::if_xml_notify(const str&) {}
void call_events::if_message_summary(int, const str&, const str&) {}
void call_events::if_x_buttons(const str&, const str&, const str&) {}
void call_events::add_number_guesses(const list<str>&, const list<str>&) {}
void call_events::if_number_guess(const str&) {}
void call_events::if_proxy_config(const str&) {}
void call_events::if_dialog(const str&, const str&, const str&) {}
void call_events::if_dialog_key_state(const SubscriptionConfig&, const str&, const str&, const str&, const str&,
                                      const str&, const str&) {}
void call_events::if_fkey_notify(const xml_tree&, const str&) {}
void call_events::set_feature_event_refused(bool) {}
void call_events::set_importing_settings(bool) {}
void call_events::set_cmc_events(bool) {}
void call_events::if_key_mapping(const str&, const str&) {}
void call_events::if_sipfrag_to(const str&, const str&) {}
void call_events::if_call_waiting_info(const str&, const str&, const str&) {}
void call_events::if_presence(const str&, const str&, const str&, const str&) {}
void call_events::if_presence_updated(int) {}
void call_events::add_parked_call(int, const str&, const str&) {}
