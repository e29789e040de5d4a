// Keys that bind calls: line appearances, destinations (with intercom and
// push-to-talk), shared appearances, park orbits and the recorder key, and
// the recording request of a call.

#include "contacts/call_lists.h"
#include "core/log.h"
#include "fkeys/fkey_definition.h"
#include "gui/base/text_forms.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "sip/sip_interface.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kReasonUser = 3;
constexpr int kReasonTidy = 6;

// The parts every call key reads.
struct call_key {
  int index = -1;
  str type;
  str target;
  str identity_text;
  int identity = 0;
};

call_key read_call_key(gui_fkey_actions& actions, gui_keys& keys, const str& key) {
  call_key k;
  k.index = gui_fkey_actions::parse_fkey_index(key);
  k.type = actions.fkey_type(k.index);
  k.target = keys.fkey_value(k.index).field(0, '|', false, true, true);
  k.identity_text = keys.fkey_identity_text(k.index);
  int n = k.identity_text.to_int(0);
  k.identity = n >= 1 && n <= gui_fkey_actions::kIdentities ? n : actions.current_identity_number();
  return k;
}

}  // namespace

void gui_fkey_actions::attempt_call(channel_iterator channel, const str& target) {
  events.raise(&fkey_actions_events::call_attempt_requested, channel, target,
               identities_.identity_address(current_identity_number()), str());
}

void gui_fkey_actions::handle_line_key_channel(channel_iterator channel) {
  if (!channel.valid()) return;
  if (channel->call_state != line_status::offhook)
    calls_.delete_channels(line_status::offhook, line_status::offhook, kReasonUser);
  str id(channel->id, 0);
  bool ok = true;
  bool moved = false;
  switch (channel->call_state) {
    case line_status::connected:
    case line_status::on_hold:
      if (settings_.setting_bool(aid::user_enable_hookflash, channel->get_identity())) {
        services_.sip.send_cmc_info(id, str("application/broadsoft"), str("event flashhook\r\n"));
        return;
      }
      ok = calls_.hold_channel(channel, 0);
      moved = true;
      break;
    case line_status::holding:
      ok = calls_.retrieve_channel(channel, true);
      moved = true;
      break;
    case line_status::ringing:
      calls_.answer_call(channel);
      return;
    case line_status::calling:
    case line_status::ringback:
      channel->terminate(kReasonUser);
      if (!calls_.marks.cc_subscription_id.empty())
        events.raise(&fkey_actions_events::call_completion_unsubscribe_requested);
      machine_.goto_best_state(false);
      return;
    default:
      channel->terminate(kReasonUser);
      machine_.goto_best_state(false);
      return;
  }
  if (!moved) return;
  if (ok) machine_.goto_best_state(false);
  else events.raise(&fkey_actions_events::message_requested, get_text(976), get_text(1163), 3000, 0);
}

// A call picked up from a monitored key: the monitored call's party, its
// request target and its Replaces header.
bool gui_fkey_actions::pickup_monitored(int index) {
  const key_dialog_state& d = keys_.key_dialog_states[index];
  auto channel = calls_.call_number(d.texts[0], identities_.usable_identity_address(), d.texts[2], d.texts[3]);
  if (!channel.valid()) return false;
  channel->line_key = index;
  return true;
}

// A ringing call a key takes: the audio device, the other calls held, the
// received-calls list.
void gui_fkey_actions::answer_from_key(channel_iterator channel) {
  audio_.set_intercom_audio_device(false);
  calls_.hold_other_channels(channel);
  calls_.add_channel_entry(kCallListReceived, channel);
  calls_.answer_call(channel);
}

bool gui_fkey_actions::handle_fkey_line(const str& key) {
  call_key k = read_call_key(*this, keys_, key);
  if (settings_.store() != nullptr) settings_.store()->set_value(sid::outgoing_identity, k.identity_text);
  channel_iterator own = calls_.find_channel_by_line_key(k.index);
  if (own.valid()) {
    handle_line_key_channel(own);
    return false;
  }
  if (machine_.state == gui_state::ringing) {
    channel_iterator c = calls_.allocate_channel(++calls_.last_channel_id, false, k.index, str(), str(), -1);
    if (!c.valid()) return false;
    start_dialing_on_channel(c, str());
    return true;
  }
  if (!k.target.empty() && machine_.is_idle_state()) {
    channel_iterator c = calls_.allocate_channel(++calls_.last_channel_id, false, k.index, k.target, str(), -1);
    if (!c.valid()) return false;
    if (keys_.fkey_monitor_state(k.index) == monitor_state::ringing) {
      c->close(kReasonTidy);
      return pickup_monitored(k.index);
    }
    if (calls_.marks.park_pending == 0 && !calls_.find_channel(line_status::connected).valid())
      start_dialing_on_channel(c, str());
    return true;
  }
  events.raise(&fkey_actions_events::conference_mode_set, 0);
  if (machine_.state == gui_state::calling) return false;
  channel_iterator c = calls_.allocate_channel(++calls_.last_channel_id, false, k.index, str(), str(), -1);
  if (!c.valid()) return false;
  if (keys_.fkey_monitor_state(k.index) == monitor_state::ringing) {
    c->close(kReasonTidy);
    return pickup_monitored(k.index);
  }
  start_dialing_on_channel(c, str());
  return true;
}

bool gui_fkey_actions::handle_fkey_dest(const str& key) {
  call_key k = read_call_key(*this, keys_, key);
  return dial_fkey_target(k.index, k.type, k.target, k.identity_text);
}

bool gui_fkey_actions::dial_fkey_target(int index, const str& type, const str& target, const str& identity_text) {
  int n = identity_text.to_int(0);
  if (n < 1 || n > kIdentities) n = current_identity_number();
  if (settings_.store() != nullptr) settings_.store()->set_value(sid::outgoing_identity, str(n, 0));
  if (target.empty()) {
    if (type == "icom") {
      keys_.intercom_pending = true;
      calls_.intercom_next_call = true;
      machine_.goto_state(gui_state::edit_number);
    }
    return true;
  }
  channel_iterator ringing = calls_.ringing_channel();
  if (machine_.state == gui_state::ringing || (ringing.valid() && calls_.marks.awaiting_transfer_target)) {
    if (ringing.valid()) {
      if (gui_text::uri_user_or_host(ringing->remote) == gui_text::uri_user_or_host(target) && type == "dest") {
        if (!calls_.find_channel(line_status::calling, line_status::ringback).valid()) answer_from_key(ringing);
      } else if (settings_.setting_bool(sid::redirect_ringing)) {
        events.raise(&fkey_actions_events::deflect_requested, ringing, target);
      }
    }
    machine_.goto_best_state(false);
    return true;
  }
  if (calls_.marks.awaiting_transfer_target && calls_.marks.transfer_source.valid()) {
    FkeyDefinition* record = keys_.get_fkey(index, 0);
    if (record == keys_.invalid_fkey()) return false;
    int id = record->GetIdentity() >= 1 ? record->GetIdentity() : current_identity_number();
    str uri = make_dial_uri(record->GetValue().field(0, '|', false, true, true), id - 1);
    if (!uri.empty()) {
      blind_transfer_channel(&calls_.marks.transfer_source, uri);
      events.raise(&fkey_actions_events::pending_conference_finish_requested);
      machine_.goto_best_state(true);
    }
    return true;
  }
  channel_iterator own = calls_.find_channel_by_line_key(index);
  if (own.valid()) {
    handle_line_key_channel(own);
    return false;
  }
  if (machine_.state == gui_state::calling) return false;
  const bool pickup = index >= 0 && index < kFkeys && keys_.fkey_monitor_state(index) == monitor_state::ringing &&
                      type == "dest" && !keys_.key_dialog_states[index].texts[0].empty();
  if (pickup) {
    // With no stored display text the monitored call is dialled as a speed dial.
    if (keys_.key_dialog_states[index].texts[2].empty()) handle_fkey_speed(str("P") + str(index + 1, 0));
    else pickup_monitored(index);
    return true;
  }
  channel_iterator c = keys_.is_shared_line(n)
                           ? shared_line_channel(n)
                           : calls_.allocate_channel(++calls_.last_channel_id, false, index, target, str(), -1);
  if (!c.valid()) return false;
  c->set_call_state(line_status::offhook);
  if (type == "icom" || type == "p2t") c->intercom = 1;
  calls_.hold_other_channels(c);
  audio_.set_intercom_audio_device(false);
  attempt_call(c, target);
  if (type == "p2t") keys_.p2t_active = true;
  machine_.goto_state(gui_state::calling);
  return true;
}

bool gui_fkey_actions::handle_fkey_mult(const str& key) {
  call_key k = read_call_key(*this, keys_, key);
  bool shared = keys_.is_shared_line(k.identity);
  if (!shared) {
    if (keys_.ignore_park_key != 0) return false;
    keys_.start_ignoring_park_key();
  }
  if (settings_.store() != nullptr) settings_.store()->set_value(sid::outgoing_identity, str(k.identity, 0));
  if (k.target.empty()) return true;
  if (machine_.state == gui_state::ringing) {
    for (channel_iterator c = calls_.channels.begin(); c.valid(); ++c)
      if (c->call_state == line_status::ringing && c->get_identity() == k.identity) {
        answer_from_key(c);
        break;
      }
    machine_.goto_best_state(false);
    return true;
  }
  const monitor_state m = keys_.fkey_monitor_state(k.index);
  channel_iterator own = calls_.find_channel_by_line_key(k.index);
  if (own.valid()) {
    handle_line_key_channel(own);
    return false;
  }
  if (shared && m == monitor_state::proceeding) return false;
  channel_iterator c = calls_.allocate_channel(++calls_.last_channel_id, false, k.index, k.target, str(), -1);
  if (!c.valid()) return false;
  if (shared && m == monitor_state::talking) {
    // Active on another phone: the call is placed once the user agrees
    // (barge_in_answered).
    keys_.barge_in_key = key;
    events.raise(&fkey_actions_events::decision_requested, get_text(1144), get_text(1272), true, true, false,
                 str("barge_in"));
    return true;
  }
  if (shared && m == monitor_state::held) {
    // Held on another phone: retrieved by calling the appearance.
    calls_.hold_other_channels(c);
    audio_.set_intercom_audio_device(false);
    attempt_call(c, k.target);
    machine_.goto_state(gui_state::calling);
    return true;
  }
  if (m == monitor_state::ringing) {
    c->close(kReasonTidy);
    return pickup_monitored(k.index);
  }
  if (calls_.marks.park_pending == 0 && (shared || !calls_.find_channel(line_status::connected).valid()))
    start_dialing_on_channel(c, str());
  return true;
}

void gui_fkey_actions::barge_in_answered(bool yes) {
  const str key = keys_.barge_in_key;
  keys_.barge_in_key.clear();
  if (key.empty()) return;
  call_key k = read_call_key(*this, keys_, key);
  channel_iterator c = calls_.find_channel_by_line_key(k.index);
  if (!c.valid()) return;
  if (!yes || k.target.empty()) {
    // The channel made for the barge-in (seizing the appearance) carries
    // no call yet.
    if (c->call_state == line_status::closed || c->call_state == line_status::offhook) {
      calls_.delete_channel(c, kReasonTidy);
      machine_.goto_best_state(false);
    }
    return;
  }
  calls_.hold_other_channels(c);
  audio_.set_intercom_audio_device(false);
  attempt_call(c, k.target);
  machine_.goto_state(gui_state::calling);
}

gui_fkey_actions::channel_iterator gui_fkey_actions::shared_line_channel(int identity) {
  if (!services_.sip.has_line_seize_subscription(identity - 1))
    return calls_.allocate_channel(++calls_.last_channel_id, false, -1, str(), str(), 0);
  channel_iterator offhook = calls_.find_channel(line_status::offhook);
  if (!offhook.valid() || offhook->get_identity() != identity) return calls_.channels.end();
  calls_.shared_line_appearance = offhook->appearance_index;
  return offhook;
}

// The park request of a server that parks calls itself ("ocs").
bool gui_fkey_actions::park_call() {
  const int n = current_identity_number();
  if (n < 1 || n > kIdentities) return false;
  keys_.start_ignoring_park_key();
  services_.sip.park_call(n - 1);
  return true;
}

bool gui_fkey_actions::handle_fkey_orbit(const str& key) {
  if (settings_.setting(aid::user_server_type, current_identity_number()) == "ocs") {
    park_call();
    return true;
  }
  call_key k = read_call_key(*this, keys_, key);
  if (settings_.store() != nullptr) settings_.store()->set_value(sid::outgoing_identity, str(k.identity, 0));
  if (k.target.empty()) return true;
  if (machine_.state == gui_state::ringing || calls_.marks.awaiting_transfer_target) {
    channel_iterator ringing = calls_.ringing_channel();
    if (ringing.valid() && settings_.setting_bool(sid::redirect_ringing))
      events.raise(&fkey_actions_events::deflect_requested, ringing, k.target);
    machine_.goto_best_state(false);
    return true;
  }
  channel_iterator own = calls_.find_channel_by_line_key(k.index);
  if (own.valid()) {
    handle_line_key_channel(own);
    return false;
  }
  if (machine_.state == gui_state::calling) return false;
  if (calls_.marks.park_pending != 0) return true;
  const monitor_state m = keys_.fkey_monitor_state(k.index);
  if (m == monitor_state::ringing || m == monitor_state::talking) {
    pickup_monitored(k.index);
    keys_.ignore_park_key = 0;
    return true;
  }
  events.raise(&fkey_actions_events::park_requested, calls_.find_channel(line_status::connected), k.target);
  return true;
}

void gui_fkey_actions::send_record_event(const str& call_id, bool on) {
  services_.sip.send_cmc_info(call_id, str("Record"), str(on ? "on" : "off"));
}

bool gui_fkey_actions::handle_fkey_recorder(const str& key) {
  str type, value;
  int line_key = -1;
  if (fixed_key_is_configured(key)) {
    fixed_key_definition(key, type, value);
  } else {
    line_key = parse_fkey_index(key);
    value = keys_.fkey_value(line_key);
    if (settings_.store() != nullptr)
      settings_.store()->set_value(sid::outgoing_identity, keys_.fkey_identity_text(line_key));
  }
  if (value.empty()) return true;
  channel_iterator own = line_key >= 0 ? calls_.find_channel_by_line_key(line_key) : channel_iterator();
  if (!own.valid() && calls_.channels.count() < 2) {
    channel_iterator c = calls_.allocate_channel(++calls_.last_channel_id, false, line_key, value, str(), -1);
    if (!c.valid()) return false;
    channel_iterator connected = calls_.find_channel(line_status::connected);
    if (!connected.valid()) {
      if (machine_.is_idle_state() || machine_.state == gui_state::edit_number) {
        c->recording = 1;
        audio_.set_intercom_audio_device(false);
        attempt_call(c, value);
        send_record_event(str(c->id, 0), true);
        machine_.goto_state(gui_state::calling);
        return true;
      }
      calls_.delete_channel(c, kReasonTidy);
      return false;
    }
    if (connected->recording != 0) {
      connected->recording = 0;
      send_record_event(str(connected->id, 0), false);
      calls_.delete_channel(c, kReasonUser);
      calls_.delete_channel(calls_.find_channel(line_status::connected), kReasonUser);
      machine_.goto_best_state(false);
      return true;
    }
    c->set_call_state(line_status::offhook);
    c->recording = 1;
    audio_.set_intercom_audio_device(false);
    attempt_call(c, value);
    send_record_event(str(c->id, 0), true);
    connected->recording = 1;
    return true;
  }
  channel_iterator stop = own.valid() ? own : calls_.find_channel(list<int>(line_status::connected), true, false);
  channel_iterator connected = calls_.find_channel(line_status::connected);
  if (!stop.valid() || !connected.valid()) return false;
  connected->recording = 0;
  send_record_event(str(stop->id, 0), false);
  calls_.delete_channel(stop, kReasonUser);
  machine_.goto_best_state(false);
  return true;
}
