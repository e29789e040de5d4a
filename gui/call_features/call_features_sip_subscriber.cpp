/*
 * Passes the SIP stack's call events straight on to the call features, keeping no call state of
 * its own. Each handler makes one call into the features and returns when that call does.
 */
#include "gui/call_features/call_features_sip_subscriber.h"

#include "gui/call_features/call_features.h"

// Members are built in declaration order, so `features_` is bound before `registration_`
// subscribes, and the subscription is the first to go on destruction. Keep `registration_`
// declared last, or an event could arrive while `features_` is unbound.
call_features_sip_subscriber::call_features_sip_subscriber(gui_call_features& features, call_event_list& events)
    : features_(features), registration_(events, *this) {}

void call_features_sip_subscriber::if_state(const str& call_id, const str& status_line) {
  features_.if_state(call_id, status_line);
}
void call_features_sip_subscriber::set_fkey_dialog_state(const str& target, const str& state_text) {
  features_.set_fkey_dialog_state(target, state_text);
}
// Any nonzero flag becomes true, so 2 and 1 arrive alike and only 0 gives false; both outcomes go
// to the same handler.
void call_features_sip_subscriber::if_transfer_done(const str& call_id, int flag) {
  features_.if_transfer_failed(call_id, flag != 0);
}
void call_features_sip_subscriber::if_refer(const str& call_id, const str& local, const str& referrer,
                                            const str& target) {
  features_.if_refer(call_id, local, referrer, target);
}
void call_features_sip_subscriber::if_dialog(const str& name, const str& state_text, const str& entity) {
  features_.if_dialog(name, state_text, entity);
}
// The six strings share one type and are matched by position alone, so a swapped pair would
// compile unnoticed.
void call_features_sip_subscriber::if_dialog_key_state(const SubscriptionConfig& key, const str& state_text,
                                                       const str& entity, const str& address, const str& party,
                                                       const str& header, const str& target) {
  features_.if_dialog_key_state(key, state_text, entity, address, party, header, target);
}
void call_features_sip_subscriber::set_cmc_events(bool on) { features_.set_cmc_events(on); }
void call_features_sip_subscriber::add_parked_call(int identity, const str& sip_call_id, const str& orbit) {
  features_.add_parked_call(identity, sip_call_id, orbit);
}
