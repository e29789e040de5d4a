#include "gui/identities/identities_sip_subscriber.h"

#include "gui/identities/identities.h"

identities_sip_subscriber::identities_sip_subscriber(gui_identities& identities, call_event_list& events)
    : identities_(identities), registration_(events, *this) {}

void identities_sip_subscriber::if_challenge(const str& identity, const str& realm, const str& user) {
  identities_.if_challenge(identity, realm, user);
}
void identities_sip_subscriber::If_Registration(const str& kind, const str& state, const str& identity,
                                                const str& address, const str& status_text) {
  identities_.If_Registration(kind, state, identity, address, status_text);
}
void identities_sip_subscriber::If_logoff(int identity, int arg) { identities_.If_logoff(identity, arg); }
void identities_sip_subscriber::reset_identity_states(bool keep_no_auto_logoff) {
  identities_.reset_identity_states(keep_no_auto_logoff);
}
void identities_sip_subscriber::InterfaceWaitingOnNtp() { identities_.InterfaceWaitingOnNtp(); }
void identities_sip_subscriber::set_feature_event_refused(bool refused) {
  identities_.set_feature_event_refused(refused);
}
void identities_sip_subscriber::set_importing_settings(bool on) { identities_.set_importing_settings(on); }
void identities_sip_subscriber::if_check_sync() { identities_.check_sync(); }
