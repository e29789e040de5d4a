// The GUI's call features: what gui_call_features tells and asks, and
// the call-completion, advice-of-charge, auto-redial, conference, pickup,
// park and REFER members of gui_object, which forward to the component.

#include "gui/gui_call_features.h"

#include "gui/base/text_forms.h"
#include "gui/call_features/dialog_texts.h"
#include "gui/gui_object.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

// ---- What the call features tell ---------------------------------------------------

void gui_call_features_listener::action_url(const str& event, const str& call_id) {
  gui_.send_action_url(event, call_id, str(), 0);
}
void gui_call_features_listener::message_shown(const str& title, const str& text, int ms, int flag) {
  gui_.show_message(title, text, ms, flag);
}

void gui_call_features_listener::number_entry_begun() { gui_.dialing_.dial_text.clear(); }
void gui_call_features_listener::number_entry_cleared() {
  gui_.dialing_.dial_text.clear();
  gui_.dialing_.guess_active = 0;
}
void gui_call_features_listener::transfer_entry_preset(const str& text) {
  gui_.dialing_.guess_active = gui_.setting_bool(sid::guess_number) ? 1 : 0;
  gui_.dialing_.dial_text = text;
  gui_.dialing_.cursor_style = 2;
}
void gui_call_features_listener::transfer_entry_cleared() { gui_.dialing_.guess_offset = 0; }

void gui_call_features_listener::other_calls_hold_due(channel_iterator keep) {
  gui_.calls_.hold_other_channels(keep);
}
void gui_call_features_listener::call_retrieve_due(channel_iterator channel, bool hold_others) {
  gui_.calls_.retrieve_channel(channel, hold_others);
}
void gui_call_features_listener::all_calls_hold_due() { gui_.calls_.hold_all_calls(); }
void gui_call_features_listener::media_restart_due(const str& call_id) { gui_.links().sip.restart_media(call_id); }
void gui_call_features_listener::dial_due(int kind, const str& number, const str& local_address, const str& tag) {
  gui_.calls_.dial(kind, number, local_address, tag, false);
}

void gui_call_features_listener::function_key_pressed(const str& key, bool& handled) {
  handled = gui_.handle_fkey(key, true);
}
void gui_call_features_listener::remote_identity_text(const str& party, str& text) {
  text = gui_.format_remote_identity(party);
}
void gui_call_features_listener::document_shown(bool& shown) { shown = gui_.minibrowser_owns_screen(); }
void gui_call_features_listener::dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite,
                                          str& uri) {
  uri = gui_.make_dial_uri(text, identity, plus, strip_tel, rewrite);
}
void gui_call_features_listener::speed_dial(str& number) { gui_.apply_speed_dial(number); }
void gui_call_features_listener::dial_text(str& text) { text = gui_.dialing_.dial_text; }
void gui_call_features_listener::channel_allocation(int id, bool incoming, int line_key, const str& remote_uri,
                                                    const str& local_uri, int identity, channel_iterator& channel) {
  channel = gui_.calls_.allocate_channel(id, incoming, line_key, remote_uri, local_uri, identity);
}
void gui_call_features_listener::call_start(const str& number, const str& local_address, int device,
                                            const str& extra1, const str& extra2, channel_iterator& channel) {
  channel = gui_.calls_.start_call(number, local_address, device, extra1, extra2);
}

// ---- Call completion ------------------------------------------------------------

void gui_object::call_completion_subscribe(const str& uri) { features_.call_completion_subscribe(uri); }
void gui_object::call_completion_unsubscribe() { features_.call_completion_unsubscribe(); }
void gui_object::call_completion_wait() { features_.call_completion_wait(); }
void gui_object::end_unaccepted_call_completion() { features_.end_unaccepted_call_completion(); }
void gui_object::if_dialog(const str& name, const str& state_text, const str& entity) {
  features_.if_dialog(name, state_text, entity);
}

bool gui_object::key_on_call_completion(const str& key) { return features_.key_on_call_completion(key); }

// ---- Advice of charge ------------------------------------------------------------

void gui_object::run_state_filtered_timer(const str& name, TimerManager* manager) {
  gui_call_features::run_state_filtered_timer(name, manager);
}
void gui_object::if_aoc(var_set& params) { features_.if_aoc(params); }

// ---- Transfer -------------------------------------------------------------------

bool gui_object::transfer_key_action() { return features_.transfer_key_action(); }
void gui_object::set_transfer_partner(channel_iterator channel) { features_.set_transfer_partner(channel); }
bool gui_object::transfer_pending() { return features_.transfer_pending(); }
void gui_object::finish_pending_conference() { features_.finish_pending_conference(); }
void gui_object::transfer_auto_dial_expired(void* gui, void*) {
  gui_call_features::transfer_auto_dial_expired(&static_cast<gui_object*>(gui)->features_, nullptr);
}
int gui_object::InterfaceTransfer(const str& a, const str& b, bool a_is_channel, bool b_is_channel) {
  return features_.InterfaceTransfer(a, b, a_is_channel, b_is_channel);
}
void gui_object::attended_transfer(channel_iterator source, channel_iterator target) {
  features_.attended_transfer(source, target);
}
bool gui_object::blind_transfer_channel(channel_iterator* channel, const str& target) {
  return features_.blind_transfer_channel(channel, target);
}
bool gui_object::blind_transfer(channel_iterator channel, const str& target) {
  return features_.blind_transfer(channel, target);
}
void gui_object::deflect_call(channel_iterator ringing, const str& target) { features_.deflect_call(ringing, target); }
void gui_object::if_transfer_done(const str& call_id, int flag) { if_transfer_failed(call_id, flag != 0); }
void gui_object::if_transfer_failed(const str& call_id, bool retrieve) {
  features_.if_transfer_failed(call_id, retrieve);
}
bool gui_object::take_private_transfer(const str& call_id) { return key_glue.take_safe_transfer(call_id.to_int(-1)); }
void gui_object::call_on_identity(const str& number, const str& local_address, const str& request_target,
                                  const str& extra_headers, int identity) {
  features_.call_on_identity(number, local_address, request_target, extra_headers, identity);
}

// ---- Client matter codes ---------------------------------------------------------

void gui_object::set_cmc_events(bool on) { features_.set_cmc_events(on); }
void gui_object::send_cmc_event(bool start) { features_.send_cmc_event(start); }
void gui_object::cmc_for_active_call(bool end) { features_.cmc_for_active_call(end); }
bool gui_object::cmc_key_action() { return features_.cmc_key_action(); }

// ---- Auto redial, conference and park ----------------------------------------------

int gui_object::auto_redial_wait() { return features_.auto_redial_wait(); }
void gui_object::start_redial_timer(int secs) { features_.start_redial_timer(secs); }
void gui_object::redial_timeout(void* gui, void*) {
  gui_call_features::redial_timeout(&static_cast<gui_object*>(gui)->features_, nullptr);
}

// ---- Pickup, park and REFER ----------------------------------------------------

void gui_object::pickup_call(channel_iterator channel, const str& key, const str& target) {
  features_.pickup_call(channel, key, target);
}
void gui_object::begin_park_retrieve(const str& key) { features_.begin_park_retrieve(key); }
bool gui_object::end_park_retrieve() { return features_.end_park_retrieve(); }
void gui_object::start_park() { features_.start_park(); }
void gui_object::finish_park() { features_.finish_park(); }
void gui_object::park_channel_to(channel_iterator channel, const str& target) {
  features_.park_channel_to(channel, target);
}
bool gui_object::update_parked_call(const str& sip_call_id, const str& remote, const str& target) {
  return features_.update_parked_call(sip_call_id, remote, target);
}
void gui_object::add_parked_call(int identity, const str& sip_call_id, const str& orbit) {
  features_.add_parked_call(identity, sip_call_id, orbit);
}

void gui_object::if_refer(const str& call_id, const str& local, const str& referrer, const str& target) {
  features_.if_refer(call_id, local, referrer, target);
}
void gui_object::if_state(const str& call_id, const str& status_line) { features_.if_state(call_id, status_line); }

// ---- The Auto_redial screen ------------------------------------------------------

bool gui_object::key_on_auto_redial(const str& key) { return features_.key_on_auto_redial(key); }
void gui_object::refresh_auto_redial(void* gui, void*) {
  gui_call_features::refresh_auto_redial(&static_cast<gui_object*>(gui)->features_, nullptr);
}
void gui_object::redial_now(int device) { features_.redial_now(device); }
bool gui_object::new_call_with_key(const str& key) { return features_.new_call_with_key(key); }

// ---- DND, forwarding and refusing calls ---------------------------------------------

bool gui_object::dnd_allowed(int identity) { return features_.dnd_allowed(identity); }
void gui_object::toggle_dnd(int identity) { features_.toggle_dnd(identity); }
bool gui_object::mute_state() { return features_.mute_state(); }
bool gui_object::server_manages(aid::array_setting_name flag, int identity) {
  return features_.server_manages(flag, identity);
}
bool gui_object::redirect_always_active(int identity) { return features_.redirect_always_active(identity); }
str gui_object::redirect_always_target(int identity) { return features_.redirect_always_target(identity); }
int gui_object::redirect_timeout_seconds(int identity) { return features_.redirect_timeout_seconds(identity); }
void gui_object::update_redirection_state() { features_.update_redirection_state(); }
void gui_object::update_dnd_state() { features_.update_dnd_state(); }
bool gui_object::redirect_call(const str& call_id, const str& reason, const str& local_uri, int identity) {
  return features_.redirect_call(call_id, reason, local_uri, identity);
}
bool gui_object::deny_call(const str& call_id, const str& reason, const str& called, int identity, bool decline) {
  return features_.deny_call(call_id, reason, called, identity, decline);
}
void gui_object::start_ring_timeout(channel_iterator channel) { features_.start_ring_timeout(channel); }
void gui_object::ring_timeout(void* gui, void* channel_id) {
  gui_call_features::ring_timeout(&static_cast<gui_object*>(gui)->features_, channel_id);
}

// ---- The local conference --------------------------------------------------------

void gui_object::set_conference_flag(bool count) { features_.set_conference_flag(count); }
void gui_object::clear_conference_flag() { features_.clear_conference_flag(); }
bool gui_object::toggle_conference_flag() { return features_.toggle_conference_flag(); }
unsigned gui_object::max_conference_members() const { return links_.host.max_conference_members(); }
void gui_object::recall_connection() { features_.recall_connection(); }
bool gui_object::start_conference() { return features_.start_conference(); }
bool gui_object::conference_key_action() { return features_.conference_key_action(); }
void gui_object::end_or_hold_conference(const str& key) { features_.end_or_hold_conference(key); }
bool gui_object::cancel_in_conference(const str& key) { return features_.cancel_in_conference(key); }

// ---- The Dialog list and screen ---------------------------------------------------

str gui_object::pickup_header_lines(const str& header_part) { return dialog_texts::pickup_header_lines(header_part); }
void gui_object::prefix_dialog_key_names(list<str>& items, list<str>& values) {
  dialog_texts::prefix_dialog_key_names(items, values);
}
void gui_object::add_remote_key_dialogs(list<str>& items, list<str>& values) {
  features_.add_remote_key_dialogs(items, values);
}
void gui_object::build_dialog_list(list<str>& items, list<str>& values) { features_.build_dialog_list(items, values); }
void gui_object::display_on_dialog(bool full) { features_.display_on_dialog(full); }
bool gui_object::key_on_dialog(const str& key) { return features_.key_on_dialog(key); }
void gui_object::pickup_selected_dialog(int device) { features_.pickup_selected_dialog(device); }
void gui_object::dial_with_headers(channel_iterator channel, const str& uri, const str& header_text, int device) {
  features_.dial_with_headers(channel, uri, header_text, device);
}
bool gui_object::has_active_monitored_key() { return features_.has_active_monitored_key(); }
bool gui_object::should_goto_monitor_state() { return features_.should_goto_monitor_state(); }
void gui_object::set_fkey_dialog_state(const str& target, const str& state_text) {
  features_.set_fkey_dialog_state(target, state_text);
}
void gui_object::if_dialog_key_state(const SubscriptionConfig& key, const str& state_text, const str& entity,
                                     const str& address, const str& party, const str& header, const str& target) {
  features_.if_dialog_key_state(key, state_text, entity, address, party, header, target);
}

void gui_object::add_subscription_dialogs(list<str>& items, list<str>& values) {
  features_.add_subscription_dialogs(items, values);
}
