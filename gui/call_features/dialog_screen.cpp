// The Dialog screen: the calls that other phones are in, as the dialog
// subscriptions and the remotely controlled keys report them, with a
// directed pickup of the selected call. Also the per-key records of the
// monitored dialogs that those reports keep.

#include "core/encode.h"
#include "core/log.h"
#include "core/records.h"
#include "core/text_util.h"
#include "core/uri.h"
#include "gui/base/dial_key.h"
#include "gui/base/selection_list.h"
#include "gui/base/text_forms.h"
#include "gui/call_features/call_features.h"
#include "gui/call_features/dialog_texts.h"
#include "gui/edit/edit.h"
#include "gui/keys/key_records.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/base/sip_tools.h"
#include "sip/sip_interface.h"

using dialog_texts::add_entry;
using dialog_texts::block_has;
using dialog_texts::block_value;
using dialog_texts::call_mark;
using dialog_texts::is_duplicate_entry;
using dialog_texts::ring_mark;

namespace {

constexpr int kTitleText = 775;
constexpr int kPartyChars = 12;
constexpr int kToneModePickup = 21;

// The first n UTF-8 characters.
str first_chars(const str& text, int n) { return text.utf8_length() <= n ? text : text.utf8_substr(0, n); }

}  // namespace

// ---- the list ---------------------------------------------------------------------

void gui_call_features::add_remote_key_dialogs(list<str>& items, list<str>& values) {
  for (int r = 0; r < gui_keys::kRemoteKeys; ++r) {
    const fkey_remote_state& record = keys_.fkey_remote_states[r];
    const bool ringing = record.state.equals(str("ringing"), false) && record.c.equals(str("pickup"), true);
    if (record.i.empty() && record.l.empty()) continue;
    str text = first_chars(record.i, kPartyChars) + " " + (ringing ? ring_mark() : call_mark()) + " " +
               first_chars(record.l, kPartyChars);
    bool duplicate = is_duplicate_entry(items, values, text, [&](const str& old) {
      return ringing && !block_has(old, "monitor_ring") ? 0 : 2;
    });
    if (duplicate) continue;
    str block;
    if (ringing) str::header_set(block, str("monitor_ring"), str("true"));
    str::header_set(block, str("monitor_remote"), record.n);
    add_entry(items, values, text, block, ringing);
  }
}

void gui_call_features::build_dialog_list(list<str>& items, list<str>& values) {
  items.clear();
  values.clear();
  add_subscription_dialogs(items, values);
  dialog_texts::prefix_dialog_key_names(items, values);
  add_remote_key_dialogs(items, values);
}

// ---- the state ---------------------------------------------------------------------

void gui_call_features::enter_on_dialog() {
  if (!dialog_by_activity) machine_.home_state = gui_state::dialog;
  list_.clear();
  start_dialog_refresh();
}

void gui_call_features::leave_dialog() { dialog_timer.stop(); }

void gui_call_features::refresh_dialog() {
  list<str> items, values;
  build_dialog_list(items, values);
  if (!items.empty()) {
    display_on_dialog(false);
    return;
  }
  machine_.home_state = gui_state::idle;
  machine_.goto_best_state(true);
}

void gui_call_features::display_on_dialog(bool full) {
  list<str> items, values;
  build_dialog_list(items, values);
  if (items == list_.items && values == list_.values) return;
  list_.init(items, values, true, 0, true, true);
  display_.canvas.Clear();
  list_.set_title(get_text(kTitleText));
  display_.set_softkeys(1, full);
  display_.draw_softkeys();
  if (dialog_selected_index < items.count())
    for (int i = 0; i < dialog_selected_index; ++i) list_.down(1);
  list_.draw();
  display_.draw_title(get_text(kTitleText));
  display_.flush(true);
}

bool gui_call_features::key_on_dialog(const str& key) {
  if (key.equals(str("CANCEL"), false) || key.equals(str("F_CANCEL"), false)) {
    machine_.home_state = gui_state::idle;
    machine_.goto_best_state(true);
    return false;
  }
  if (key.equals(str("F_UP"), false) || key.equals(str("F_DOWN"), false)) {
    if (key.equals(str("F_UP"), false)) list_.up(1);
    else list_.down(1);
    list_.draw();
    dialog_selected_index = list_.selected_index();
    return true;
  }
  if (key.equals(str("ENTER"), false) || key.equals(str("F_OK"), false)) {
    pickup_selected_dialog(audio_device_of_dial_key(key));
    return false;
  }
  if (gui_edit::is_dial_char(key)) return new_call_with_key(key);
  if (keys_.is_function_key(key)) return handle_fkey(key);
  return keys_.unhandled_key(key);
}

// ---- pickup --------------------------------------------------------------------------

void gui_call_features::pickup_selected_dialog(int device) {
  str text, block;
  list_.get_selected(text, block);
  int identity = services_.settings.setting(sid::active_line).to_int(0);
  if (block_has(block, "monitor_line")) identity = block_value(block, "monitor_line").to_int(-1) + 1;
  if (text.empty() || block.empty() || identity < 1 || identity > kIdentities) return;
  if (services_.settings.setting_bool(sid::refuse_call_pickup_of_connected_calls, -1) &&
      !block_has(block, "monitor_ring"))
    return;
  str pkey = block_value(block, "monitor_pkey");
  if (!pkey.empty()) {
    keys_.OnKeyWithoutKeyTracking(pkey, true, false);
    keys_.OnKeyWithoutKeyTracking(pkey, false, false);
    return;
  }
  int& last_channel_id = calls_.last_channel_id;
  ++last_channel_id;
  channel_iterator channel = allocate_channel(last_channel_id, false, -1, str(), str(), -1);
  if (!channel.valid()) return;
  channel->set_identity(identity);
  channel->line_key = keys_.find_line_key(str(), str());
  channel->local_address = identities_.stored_identity_address(identity - 1);
  channel->remote = block_value(block, "monitor_remote");

  // The request target without its header part; allowed header fields
  // become header lines of the INVITE.
  str target = gui_text::sip_uri_of(channel->remote);
  str scheme, user, host, port, params, headers;
  parse_sip_url(target, scheme, user, host, port, params, headers);
  str uri = make_sip_url(scheme, user, host, port, params, str());
  str header_text = dialog_texts::pickup_header_lines(headers);
  if (store() != nullptr) store()->set_value(sid::outgoing_identity, str(identity, 0));

  str subscription = block_value(block, "monitor_fkey_idx");
  if (subscription.empty()) {
    if (!host.empty() && dialog_texts::clean_header_text(uri)) dial_with_headers(channel, uri, header_text, device);
    else calls_.delete_channel(channel, 3);
  } else {
    pickup_call(channel, subscription, channel->remote);
  }
  machine_.goto_best_state(true);
}

void gui_call_features::dial_with_headers(channel_iterator channel, const str& uri, const str& header_text,
                                          int device) {
  if (!channel.valid()) return;
  if (calls_.find_channel(line_status::calling, line_status::ringback).valid()) {
    calls_.delete_channel(channel, 3);
    return;
  }
  if (device == gui_audio::kAudioSpeaker) audio_.toggle_speaker();
  else if (device != gui_audio::kAudioIgnore) audio_.set_audio_device(device);
  channel->direction = call_direction::outgoing;
  channel->set_call_state(line_status::calling);
  if (log_get_level(LOG_MOD_GUI) >= 5)
    log_printf(LOG_INFO, LOG_MOD_GUI, "Dialog pickup: calling %s\n", uri.c_str());
  services_.sip.start_outgoing_call(str(channel->id, 0), uri, str(), header_text, str(), 0, false);
}

// ---- monitored keys ---------------------------------------------------------------------

bool gui_call_features::has_active_monitored_key() {
  for (int k = 0; k < gui_keys::kFkeys; ++k) {
    const key_dialog_state& d = keys_.key_dialog_states[k];
    if (d.state == monitor_state::idle || d.state == monitor_state::talking || d.texts[0].empty() ||
        d.texts[1].empty())
      continue;
    str type = keys_.fkey_type(k);
    if (type.equals(str("blf"), false) || type.equals(str("dest"), false)) return true;
  }
  return false;
}

bool gui_call_features::should_goto_monitor_state() {
  return services_.settings.setting_bool(sid::goto_monitor_state_on_line_activity, -1) && has_active_monitored_key();
}

void gui_call_features::clear_monitored_key_dialogs() {
  for (int k = 0; k < gui_keys::kFkeys; ++k)
    for (str& t : keys_.key_dialog_states[k].texts) t.clear();
}

void gui_call_features::set_fkey_dialog_state(const str& target, const str& state_text) {
  for (int k = 0; k < gui_keys::kFkeys; ++k) {
    if (keys_.fkey_type(k).equals(str("mult"), false)) continue;
    str value = keys_.fkey_value(k);
    if (value.empty()) continue;
    str dial = make_dial_uri(value, static_cast<unsigned>(keys_.fkey_identity_text(k).to_int(0) - 1), false,
                                   false, false);
    str scheme, user, host, port, params, headers;
    parse_sip_url(gui_text::sip_uri_of(dial), scheme, user, host, port, params, headers);
    if (host.empty()) continue;
    str rebuilt = str("sip:") + url_escape(user) + "@" + host;
    if (!port.empty()) rebuilt += ":" + port;
    if (!rebuilt.equals(target, false)) continue;
    keys_.key_dialog_states[k].state = dialog_texts::dialog_state_code(state_text);
    return;
  }
}

void gui_call_features::if_dialog_key_state(const SubscriptionKey& key, const str& state_text, const str& entity,
                                            const str& address, const str& party, const str& header,
                                            const str& target) {
  int dest_key = -1;
  if (!entity.empty()) {
    const str own = gui_text::normalize_uri(identities_.stored_identity_address(key.identity - 1));
    if (gui_text::normalize_uri(entity).equals(own, false)) return;
    for (int k = 0; k < gui_keys::kFkeys && dest_key < 0; ++k) {
      if (!keys_.fkey_type(k).equals(str("dest"), false)) continue;
      str dial = make_dial_uri(keys_.fkey_value(k),
                                     static_cast<unsigned>(keys_.fkey_identity_text(k).to_int(0) - 1), false, false,
                                     false);
      if (!dial.empty() &&
          gui_text::normalize_uri(gui_text::sip_uri_of(dial)).equals(gui_text::normalize_uri(entity), false))
        dest_key = k;
    }
  }
  const monitor_state state = dialog_texts::dialog_state_code(state_text);
  for (int k = 0; k < gui_keys::kFkeys; ++k) {
    if (k != dest_key && !(keys_.fkeys[k].GetSubscriptionKey() == key)) continue;
    key_dialog_state& d = keys_.key_dialog_states[k];
    if (!address.empty() || !party.empty()) {
      d.texts[0] = address;
      d.texts[1] = party;
      d.texts[2] = target;
      d.texts[3] = header;
    }
    d.state = state;
    if (state == monitor_state::idle)
      for (str& t : d.texts) t.clear();
    if (state == monitor_state::ringing && calls_.channels.empty() &&
        services_.settings.setting_bool(sid::pickup_indication, -1))
      calls_.set_tone(kToneModePickup);
  }
  end_park_retrieve();
  finish_park();
}
