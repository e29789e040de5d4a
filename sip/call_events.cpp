#include "sip/call_events.h"

namespace {

// Hears nothing and answers "none": the stack without a GUI.
class quiet_call_events final : public call_events {
 public:
  void if_ring(const str&, int, const str&, const str&, const str&, const str&, const str&, int, const str&,
               const str&, int, int, const list<str>&, const str&, const str&) override {}
  void if_ring_ice_ok(const str&) override {}
  void if_ringing(const str&, const str&, const str&, int) override {}
  void if_connected(const str&, int, int) override {}
  void if_talkagain(const str&, int) override {}
  void if_state(const str&, const str&) override {}
  void if_remote_party(const str&, const str&, const str&, const str&, int, int, int, int) override {}
  void if_alert_info(const str&, const str&) override {}
  void if_incoming_call_info(const str&, const str&, const str&, const str&) override {}
  void if_challenge(const str&, const str&, const str&) override {}
  void reset_channel_text(const str&) override {}
  void SipReportsEndOfIncomingCall(const str&, const str&, const str&, const str&, int) override {}
  void set_fkey_dialog_state(const str&, const str&) override {}
  void if_busy(const str&, const str&, const str&) override {}
  void if_unreach(const str&, const str&, const str&) override {}
  void if_call_failed(const str&, const str&) override {}
  void if_early_media(const str&) override {}
  void ring_or_early_media(const str&, const str&) override {}
  void InterfaceCallProgress(const str&, bool) override {}
  void If_Registration(const str&, const str&, const str&, const str&, const str&) override {}
  void If_logoff(int, int) override {}
  int if_bossadmin_key(int, const str&) override { return -1; }
  void IfOcsBossAdminState(int, int) override {}
  void reset_identity_states(bool) override {}
  void load_config() override {}
  void if_hold(const str&) override {}
  void if_call_changed(const str&) override {}
  void if_call_finished(const str&) override {}
  void if_hold_reject(const str&, int) override {}
  void InterfaceRetrieveRejected(const str&, int) override {}
  void if_transfer_done(const str&, int) override {}
  void if_refer(const str&, const str&, const str&, const str&) override {}
  void if_set_channel_text(const str&, const str&) override {}
  void InterfaceWaitingOnNtp() override {}
  void drop_first_channel_contact(const str&) override {}
  void if_talk_hold_event(const str&, const str&) override {}
  void if_desktop_message(const str&, const str&, const str&, const str&, const from_to_spec&,
                          const str&) override {}
  void if_mwi_account(const str&, const str&, const str&) override {}
  void show_message(const str&, const str&, int, int) override {}
  void send_action_url(const str&, const str&, const str&, int) override {}
  void if_shared_line_state(const str&, const str&, const str&) override {}
  void if_line_seize(const str&, bool) override {}
  void if_check_sync() override {}
  void if_xml_notify(const str&) override {}
  void if_message_summary(int, const str&, const str&) override {}
  void if_x_buttons(const str&, const str&, const str&) override {}
  void add_number_guesses(const list<str>&, const list<str>&) override {}
  void if_number_guess(const str&) override {}
  void if_proxy_config(const str&) override {}
  void if_dialog(const str&, const str&, const str&) override {}
  void if_dialog_key_state(const SubscriptionConfig&, const str&, const str&, const str&, const str&, const str&,
                           const str&) override {}
  void if_fkey_notify(const xml_tree&, const str&) override {}
  void set_feature_event_refused(bool) override {}
  void set_importing_settings(bool) override {}
  void set_cmc_events(bool) override {}
  bool update_parked_call(const str&, const str&, const str&) override { return false; }
  void if_key_mapping(const str&, const str&) override {}
  void if_sipfrag_to(const str&, const str&) override {}
  void if_call_waiting_info(const str&, const str&, const str&) override {}
  str shared_line_uris(const str&) override { return str(); }
  int identity_for_address(const str&, bool) override { return -1; }
  int redirect_timeout_seconds(int) override { return 0; }
  int ringback_cycle_ms(const str&) override { return 0; }
  str format_remote_identity(const str& party) override { return party; }
  line_status* find_channel_by_id(const str&) override { return nullptr; }
  bool has_channel(const str&) override { return false; }
  bool is_shared_line(int) override { return false; }
  str make_dial_uri(const str& text, int) override { return text; }
  WebUri identity_photo_uri(int) override { return WebUri(); }
  str fkey_value(int) override { return str(); }
  str fkey_identity_text(int) override { return str("1"); }
  str connected_channel_call_id(bool) override { return str(); }
  bool take_private_transfer(const str&) override { return false; }
};

quiet_call_events quiet;
call_events* installed = nullptr;

}  // namespace

call_events* sip_call_events() { return installed != nullptr ? installed : &quiet; }

void sip_use_call_events(call_events* handler) { installed = handler; }

call_events_registration::call_events_registration(call_events* handler) : handler_(handler), previous_(installed) {
  installed = handler;
}

call_events_registration::~call_events_registration() {
  if (installed == handler_) installed = previous_;
}
