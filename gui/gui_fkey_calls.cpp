// Keys that bind calls: line appearances, destinations (with intercom and
// push-to-talk), shared appearances, park orbits and the recorder key, and
// the recording request of a call.

#include "core/log.h"
#include "fkeys/fkey_definition.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

// Carries out presses of the keys that bind calls. A channel's line key ties it to a function key,
// so a second press on a key with a call goes to handle_line_key_channel, or stops the recording
// for a recorder key, before a new channel is allocated. The line, destination, shared and orbit
// keys read their definition through read_call_key, and each tests its cases in its own order, the
// first match ending the press. A barge-in spans two calls: handle_fkey_mult stores the key and
// asks, barge_in_answered finishes.
constexpr int kReasonUser = 3;
// Ends a channel that was allocated for a key press but will not carry a call.
constexpr int kReasonTidy = 6;

// The parts every call key reads.
struct call_key {
  int index = -1;
  str type;
  str target;
  str identity_text;
  int identity = 0;
};

// The target is the first '|' field of the key's value. An identity text that gives no number in
// 1..kIdentities, such as 13 with 12 identities, falls back to the current identity; identity_text
// keeps the raw text.
call_key read_call_key(gui_object& gui, const str& key) {
  call_key k;
  k.index = gui_object::parse_fkey_index(key);
  k.type = gui.fkey_type(k.index);
  k.target = gui.fkey_value(k.index).field(0, '|', false, true, true);
  k.identity_text = gui.fkey_identity_text(k.index);
  int n = k.identity_text.to_int(0);
  k.identity = n >= 1 && n <= gui_object::kIdentities ? n : gui.current_identity_number();
  return k;
}

}  // namespace

void gui_object::handle_line_key_channel(channel_iterator channel) {
  if (!channel.valid()) return;
  // An open number entry is dropped first, unless this channel is itself the offhook one; that one
  // reaches the default case below and is ended there.
  if (channel->call_state != line_status::offhook) delete_channels(line_status::offhook, kReasonUser);
  str id(channel->id, 0);
  bool ok = true;
  bool moved = false;
  switch (channel->call_state) {
    case line_status::connected:
    case line_status::on_hold:
      // With hookflash enabled for the call's identity, a flashhook event is sent in place of the
      // local hold, and the GUI stays in its present state.
      if (setting_bool(aid::user_enable_hookflash, channel->get_identity())) {
        links_.sip.send_cmc_info(id, str("application/broadsoft"), str("event flashhook\r\n"));
        return;
      }
      ok = hold_channel(channel, 0);
      moved = true;
      break;
    case line_status::holding:
      ok = retrieve_channel(channel, true);
      moved = true;
      break;
    case line_status::ringing:
      answer_call(channel);
      return;
    case line_status::calling:
    case line_status::ringback:
      channel->terminate(kReasonUser);
      if (!cc_subscription_id.empty()) call_completion_unsubscribe();
      goto_best_state(false);
      return;
    default:
      channel->terminate(kReasonUser);
      goto_best_state(false);
      return;
  }
  if (!moved) return;
  // Only hold and retrieve get this far. A refused one leaves the screen where it is and shows a
  // pop-up for 3 seconds.
  if (ok) goto_best_state(false);
  else show_message(get_text(976), get_text(1163), 3000, 0);
}

// A call picked up from a monitored key: the monitored call's party, its
// request target and its Replaces header.
static bool pickup_monitored(gui_object& gui, int index) {
  // The index goes straight into the array, so it must be that of an existing key.
  const key_dialog_state& d = gui.key_dialog_states[index];
  auto channel = gui.call_number(d.texts[0], gui.usable_identity_address(), d.texts[2], d.texts[3]);
  if (!channel.valid()) return false;
  // Binds the new call to the key, so that the next press finds it through
  // find_channel_by_line_key.
  channel->line_key = index;
  return true;
}

// A ringing call a key takes: the audio device, the other calls held, the
// received-calls list.
static void answer_from_key(gui_object& gui, gui_object::channel_iterator channel) {
  gui.set_intercom_audio_device();
  gui.hold_other_channels(channel);
  gui.add_channel_entry(3, channel);
  gui.answer_call(channel);
}

bool gui_object::handle_fkey_line(const str& key) {
  call_key k = read_call_key(*this, key);
  if (store_ != nullptr) store_->set_value(sid::outgoing_identity, k.identity_text);
  channel_iterator own = find_channel_by_line_key(k.index);
  if (own.valid()) {
    handle_line_key_channel(own);
    return false;
  }
  if (state == gui_state::ringing) {
    // While a call rings, the key opens a number entry of its own; it does not answer the call.
    channel_iterator c = allocate_channel(++last_channel_id, false, k.index, str(), str(), -1);
    if (!c.valid()) return false;
    start_dialing_on_channel(c, str());
    return true;
  }
  if (!k.target.empty() && is_idle_state()) {
    channel_iterator c = allocate_channel(++last_channel_id, false, k.index, k.target, str(), -1);
    if (!c.valid()) return false;
    if (fkey_monitor_state(k.index) == 1) {
      // The pickup gets its channel from call_number, so the one just allocated is not needed.
      c->close(kReasonTidy);
      return pickup_monitored(*this, k.index);
    }
    // The number entry opens empty: the key's target went to allocate_channel only. A pending park
    // or a connected call keeps the entry from opening, yet the press still returns true.
    if (park_pending == 0 && !find_channel(line_status::connected).valid()) start_dialing_on_channel(c, str());
    return true;
  }
  // Reached by a key without a target, or by one with a target while the phone is busy. The mode
  // is cleared even when the calling state then refuses the press.
  conference_mode = 0;
  if (state == gui_state::calling) return false;
  channel_iterator c = allocate_channel(++last_channel_id, false, k.index, str(), str(), -1);
  if (!c.valid()) return false;
  if (fkey_monitor_state(k.index) == 1) {
    c->close(kReasonTidy);
    return pickup_monitored(*this, k.index);
  }
  start_dialing_on_channel(c, str());
  return true;
}

bool gui_object::handle_fkey_dest(const str& key) {
  call_key k = read_call_key(*this, key);
  return dial_fkey_target(k.index, k.type, k.target, k.identity_text);
}

bool gui_object::dial_fkey_target(int index, const str& type, const str& target, const str& identity_text) {
  int n = identity_text.to_int(0);
  if (n < 1 || n > kIdentities) n = current_identity_number();
  // Stores the resolved number, where handle_fkey_line stores the raw identity text.
  if (store_ != nullptr) store_->set_value(sid::outgoing_identity, str(n, 0));
  if (target.empty()) {
    // Without a target only an intercom key has something to do: it opens the number entry, with
    // the two flags marking the call to come as intercom.
    if (type == "icom") {
      keys_.intercom_pending = true;
      intercom_next_call = true;
      goto_state(gui_state::edit_number);
    }
    return true;
  }
  channel_iterator ringing = ringing_channel();
  if (state == gui_state::ringing || (ringing.valid() && awaiting_transfer_target)) {
    if (ringing.valid()) {
      // A destination key naming the caller answers the call, unless an outgoing call is still
      // being set up; then nothing is done, not even a deflection. Other keys deflect the ringing
      // call when the setting allows it.
      if (uri_user_or_host(ringing->remote) == uri_user_or_host(target) && type == "dest") {
        if (!find_channel(line_status::calling, line_status::ringback).valid()) answer_from_key(*this, ringing);
      } else if (setting_bool(sid::redirect_ringing)) {
        deflect_call(ringing, target);
      }
    }
    goto_best_state(false);
    return true;
  }
  // A ringing call has already been dealt with above, so the awaited transfer here sends
  // transfer_source to the key's target.
  if (awaiting_transfer_target && transfer_source.valid()) {
    FkeyDefinition* record = get_fkey(index, 0);
    if (record == invalid_fkey()) return false;
    int id = record->GetIdentity() >= 1 ? record->GetIdentity() : current_identity_number();
    // Identities count from 1 but make_dial_uri is given an index from 0: identity 3 is passed as
    // 2.
    str uri = make_dial_uri(record->GetValue().field(0, '|', false, true, true), id - 1);
    if (!uri.empty()) {
      blind_transfer_channel(&transfer_source, uri);
      finish_pending_conference();
      goto_best_state(true);
    }
    return true;
  }
  channel_iterator own = find_channel_by_line_key(index);
  if (own.valid()) {
    handle_line_key_channel(own);
    return false;
  }
  if (state == gui_state::calling) return false;
  // The range tests come first, so that key_dialog_states is not read with an index outside the
  // keys.
  const bool pickup = index >= 0 && index < kFkeys && fkey_monitor_state(index) == 1 && type == "dest" &&
                      !key_dialog_states[index].texts[0].empty();
  // Key names count from 1, so index 4 is handed to the speed dial as "P5".
  if (pickup) {
    // With no stored display text the monitored call is dialled as a speed dial.
    if (key_dialog_states[index].texts[2].empty()) handle_fkey_speed(str("P") + str(index + 1, 0));
    else pickup_monitored(*this, index);
    return true;
  }
  // A shared line may hand back the channel already offhook on it, so no second one is allocated.
  channel_iterator c = is_shared_line(n) ? shared_line_channel(n)
                                         : allocate_channel(++last_channel_id, false, index, target, str(), -1);
  if (!c.valid()) return false;
  c->set_call_state(line_status::offhook);
  if (type == "icom" || type == "p2t") c->intercom = 1;
  hold_other_channels(c);
  set_intercom_audio_device();
  call_attempt(c, target, identity_address(current_identity_number()), str());
  if (type == "p2t") keys_.p2t_active = true;
  goto_state(gui_state::calling);
  return true;
}

bool gui_object::handle_fkey_mult(const str& key) {
  call_key k = read_call_key(*this, key);
  bool shared = is_shared_line(k.identity);
  if (!shared) {
    // On an identity that is not shared, presses are refused while the park delay runs, and each
    // accepted press starts it again.
    if (ignore_park_key != 0) return false;
    start_ignoring_park_key();
  }
  if (store_ != nullptr) store_->set_value(sid::outgoing_identity, str(k.identity, 0));
  if (k.target.empty()) return true;
  if (state == gui_state::ringing) {
    // Only a call ringing on this key's identity is answered, and only the first one found; a call
    // for another identity keeps ringing.
    for (channel_iterator c = channels.begin(); c.valid(); ++c)
      if (c->call_state == line_status::ringing && c->get_identity() == k.identity) {
        answer_from_key(*this, c);
        break;
      }
    goto_best_state(false);
    return true;
  }
  int m = fkey_monitor_state(k.index);
  channel_iterator own = find_channel_by_line_key(k.index);
  if (own.valid()) {
    handle_line_key_channel(own);
    return false;
  }
  if (shared && m == 4) return false;
  // Allocated before the user is asked, because barge_in_answered later finds this channel by the
  // key's index.
  channel_iterator c = allocate_channel(++last_channel_id, false, k.index, k.target, str(), -1);
  if (!c.valid()) return false;
  if (shared && m == 2) {
    // Active on another phone: the call is placed once the user agrees
    // (barge_in_answered).
    barge_in_key = key;
    show_decision(get_text(1144), get_text(1272), true, true, false, str("barge_in"));
    return true;
  }
  if (shared && m == 3) {
    // Held on another phone: retrieved by calling the appearance.
    hold_other_channels(c);
    set_intercom_audio_device();
    call_attempt(c, k.target, identity_address(current_identity_number()), str());
    goto_state(gui_state::calling);
    return true;
  }
  if (m == 1) {
    c->close(kReasonTidy);
    return pickup_monitored(*this, k.index);
  }
  // A shared appearance may open a number entry during a connected call; other keys may not.
  if (park_pending == 0 && (shared || !find_channel(line_status::connected).valid())) start_dialing_on_channel(c, str());
  return true;
}

void gui_object::barge_in_answered(bool yes) {
  // Copied and cleared at once, so a question is answered only once: a further answer finds an
  // empty key and returns.
  const str key = barge_in_key;
  barge_in_key.clear();
  if (key.empty()) return;
  call_key k = read_call_key(*this, key);
  channel_iterator c = find_channel_by_line_key(k.index);
  if (!c.valid()) return;
  // The key was read again above, so a target emptied since the press counts as a refusal.
  if (!yes || k.target.empty()) {
    // The channel made for the barge-in (seizing the appearance) carries
    // no call yet.
    if (c->call_state == line_status::closed || c->call_state == line_status::offhook) {
      delete_channel(c, kReasonTidy);
      goto_best_state(false);
    }
    return;
  }
  hold_other_channels(c);
  set_intercom_audio_device();
  call_attempt(c, k.target, identity_address(current_identity_number()), str());
  goto_state(gui_state::calling);
}

gui_object::channel_iterator gui_object::shared_line_channel(int identity) {
  // The fresh channel gets line key -1 and so is not bound to the pressed key. With a seize
  // subscription only an offhook channel of the same identity will do; otherwise channels.end()
  // makes dial_fkey_target give up.
  if (!links_.sip.has_line_seize_subscription(identity - 1))
    return allocate_channel(++last_channel_id, false, -1, str(), str(), 0);
  channel_iterator offhook = find_channel(line_status::offhook);
  if (!offhook.valid() || offhook->get_identity() != identity) return channels.end();
  shared_line_appearance = offhook->appearance_index;
  return offhook;
}

// The park request of a server that parks calls itself ("ocs").
bool gui_object::park_call() {
  const int n = current_identity_number();
  if (n < 1 || n > kIdentities) return false;
  start_ignoring_park_key();
  links_.sip.park_call(n - 1);
  return true;
}

bool gui_object::handle_fkey_orbit(const str& key) {
  // With this server type the key's own target and identity are not read; the request goes out for
  // the current identity.
  if (setting(aid::user_server_type, current_identity_number()) == "ocs") {
    park_call();
    return true;
  }
  call_key k = read_call_key(*this, key);
  if (store_ != nullptr) store_->set_value(sid::outgoing_identity, str(k.identity, 0));
  if (k.target.empty()) return true;
  if (state == gui_state::ringing || awaiting_transfer_target) {
    channel_iterator ringing = ringing_channel();
    if (ringing.valid() && setting_bool(sid::redirect_ringing)) deflect_call(ringing, k.target);
    goto_best_state(false);
    return true;
  }
  channel_iterator own = find_channel_by_line_key(k.index);
  if (own.valid()) {
    handle_line_key_channel(own);
    return false;
  }
  if (state == gui_state::calling) return false;
  // A park still under way absorbs the press, so a second park is not started.
  if (park_pending != 0) return true;
  int m = fkey_monitor_state(k.index);
  if (m == 1 || m == 2) {
    pickup_monitored(*this, k.index);
    // Lifts the refusal that handle_fkey_mult tests, so a shared-appearance key can be used at
    // once after the pickup.
    ignore_park_key = 0;
    return true;
  }
  park_channel_to(find_channel(line_status::connected), k.target);
  return true;
}

void gui_object::send_record_event(const str& call_id, bool on) {
  links_.sip.send_cmc_info(call_id, str("Record"), str(on ? "on" : "off"));
}

bool gui_object::handle_fkey_recorder(const str& key) {
  str type, value;
  int line_key = -1;
  // A fixed key has no function key index: line_key stays -1, no channel is looked up for it and
  // the outgoing identity is left alone.
  if (fixed_key_is_configured(key)) {
    fixed_key_definition(key, type, value);
  } else {
    line_key = parse_fkey_index(key);
    value = fkey_value(line_key);
    if (store_ != nullptr) store_->set_value(sid::outgoing_identity, fkey_identity_text(line_key));
  }
  if (value.empty()) return true;
  channel_iterator own = line_key >= 0 ? find_channel_by_line_key(line_key) : channel_iterator();
  // Fewer than two channels leaves room for the recording call beside the connected one. From two
  // on, the press can only stop a recording.
  if (!own.valid() && channels.count() < 2) {
    channel_iterator c = allocate_channel(++last_channel_id, false, line_key, value, str(), -1);
    if (!c.valid()) return false;
    channel_iterator connected = find_channel(line_status::connected);
    if (!connected.valid()) {
      // With no conversation connected, the recording call is placed on its own, but only from
      // idle or the number entry; elsewhere the new channel is removed again.
      if (is_idle_state() || state == gui_state::edit_number) {
        c->recording = 1;
        set_intercom_audio_device();
        call_attempt(c, value, identity_address(current_identity_number()), str());
        send_record_event(str(c->id, 0), true);
        goto_state(gui_state::calling);
        return true;
      }
      delete_channel(c, kReasonTidy);
      return false;
    }
    // The mark shows that this press is to stop the recording, so both the channel allocated above
    // and the connected call are ended.
    if (connected->recording != 0) {
      connected->recording = 0;
      send_record_event(str(connected->id, 0), false);
      delete_channel(c, kReasonUser);
      delete_channel(find_channel(line_status::connected), kReasonUser);
      goto_best_state(false);
      return true;
    }
    c->set_call_state(line_status::offhook);
    c->recording = 1;
    set_intercom_audio_device();
    call_attempt(c, value, identity_address(current_identity_number()), str());
    send_record_event(str(c->id, 0), true);
    // Both channels carry the mark, so a later press can tell from the connected call that it is
    // being recorded.
    connected->recording = 1;
    return true;
  }
  // A fixed key has no channel of its own, so it depends on the search for a connected one.
  channel_iterator stop = own.valid() ? own : find_channel(list<int>(line_status::connected), true, false);
  channel_iterator connected = find_channel(line_status::connected);
  if (!stop.valid() || !connected.valid()) return false;
  connected->recording = 0;
  send_record_event(str(stop->id, 0), false);
  delete_channel(stop, kReasonUser);
  goto_best_state(false);
  return true;
}
