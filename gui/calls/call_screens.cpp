// The call screens: Calling (an outgoing call is set up), Ringing (a call
// comes in), Connected (the user talks) and Holding (the phone holds calls
// and none talks), with the party texts they share: their keys and
// drawing. Their steps on entering and leaving and their refresh are in
// screen_steps.cpp.

#include "contacts/call_lists.h"
#include "core/clock.h"
#include "gui/audio/audio.h"
#include "gui/base/dial_key.h"
#include "gui/base/key_words.h"
#include "gui/base/synth_modes.h"
#include "gui/base/text_forms.h"
#include "gui/calls/calls.h"
#include "gui/edit/edit.h"
#include "gui/display/display.h"
#include "gui/display/fkey_enum.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"

namespace {

constexpr int kTextFont = 9;
constexpr int kPrivateCall = 5;  // low byte of a channel's diversion
const str kBlank(" ");

// A blank, then minutes:seconds below an hour, hours:minutes above.
str duration_text(int64_t secs) {
  // The clock can be set back during a call, which would make the span negative. Examples: 75
  // seconds give 1 and 15 (minutes, seconds), 3725 seconds give 1 and 2 (hours, minutes).
  if (secs < 0) secs = 0;
  int64_t a = secs < 3600 ? secs / 60 : secs / 3600;
  int64_t b = secs < 3600 ? secs % 60 : (secs / 60) % 60;
  return str(" ") + str(static_cast<int>(a), 0) + ":" + str(static_cast<int>(b), 2);
}

str title_setting(gui_settings_view& settings, sid::setting_name id, const char* lang_key, int text_id) {
  str value = settings.setting(id);
  // A value equal to the language key is the untranslated default, so it counts as not set and the
  // phone's own text is used.
  return value.empty() || value == lang_key ? get_text(text_id) : value;
}

// A scalar setting that reads as on.
bool on(gui_settings_view& settings, int id) { return settings.setting_bool(id, -1); }

}  // namespace

// ---- shared by the call screens --------------------------------------------------

list<str> gui_calls::contact_texts(const ContactId& id, bool no_line_prefix) {
  list<str> texts;
  // The listeners fill the list passed to them; it stays empty when none has a text.
  events.raise(&calls_events::contact_texts, id, no_line_prefix, texts);
  return texts;
}

str gui_calls::call_for_text(const line_status& channel) {
  return events.ask(&calls_events::call_for_text, str(), channel);
}

str gui_calls::party_text(const str& party) { return events.ask(&calls_events::party_text, party, party); }

bool gui_calls::function_key_taken(const str& key) {
  // The second question acts on the key, so it is asked only after the first has confirmed a
  // function key.
  return events.ask(&calls_events::is_function_key, false, key) && events.ask(&calls_events::function_key_pressed, false, key);
}

// Tries the first contact's texts, then the party text of the remote address, then "ID" with the
// channel number, so the result is never empty.
str gui_calls::remote_contact_text(const line_status& channel) {
  str text;
  // For a contact the registry does not know the texts are just "unknown".
  if (!channel.contacts.empty())
    text = str::join(contact_texts(channel.contacts.front(), true), kBlank).trim();
  if (text.empty() || text == "unknown") text = party_text(channel.remote).trim();
  if (text.empty()) return str("ID") + str(channel.id, 0);
  return text;
}

// The actions of keys that the call screens hand on to the key actions
// (a fixed key of type "keyevent" stands for its action word): the hook
// switch ends the call it stands for, the hold key holds the talking call
// and, in Holding, retrieves the held one. The hook switch going down on
// a talking call is the key actions' whole: they keep a call that another
// device carries, and end the call, keep it on the loudspeaker or join it
// to the held one as the hang-up settings say.
bool gui_calls::call_key_fallback(const str& key) {
  str action = key;
  // Only a "keyevent" with a value replaces the action; with another type the key's own name
  // remains the action.
  if (events.ask(&calls_events::fixed_key_is_configured, false, key)) {
    str type, value;
    events.raise(&calls_events::fixed_key_definition, key, type, value);
    if (type.equals(str("keyevent")) && !value.empty()) action = value;
  }
  if (action.equals(str("ONHOOK"))) {
    // During number entry the hook switch cancels the entry and touches no call.
    if (machine_.state == gui_state::edit_number) return events.ask(&calls_events::number_entry_key, false, str("CANCEL"));
    // The handset going down is the hook key's action's: it keeps a call on
    // the loudspeaker or the headset (or one the loudspeaker plays along
    // with), and ends, keeps or joins a talking call as the hang-up settings
    // say. (A conference's screen gives the hook key its action itself.)
    if (key.equals(str("ONHOOK")) && handset_going_down &&
        (audio_.audio_device != gui_audio::kAudioHandset || audio_.speaker_forced != 0 ||
         find_channel(line_status::connected).valid()))
      return false;
    // Outgoing calls go first: with one being set up beside a talking call, this ends the outgoing
    // one and keeps the other.
    if (find_channel(line_status::calling, line_status::ringback).valid()) {
      cancel_outgoing_calls(3);
      machine_.goto_best_state(false);
      return true;
    }
    if (find_channel(line_status::connected, line_status::on_hold).valid()) {
      end_active_call();
      return true;
    }
    return false;
  }
  if (key_is_one_of(action, {"TRANSFER", "F_TRANSFER", "TKEY_TRANSFER"})) return events.ask(&calls_events::transfer_key, false);
  if (key_is_one_of(action, {"F_CMC"})) return events.ask(&calls_events::cmc_key, false);
  if (key_is_one_of(action, {"F_CONF_ON", "CONFERENCE", "F_CONFERENCE", "TKEY_CONFERENCE"}))
    return events.ask(&calls_events::conference_key, false);
  if (key_is_one_of(action, {"F_HOLD", "HOLD", "F_RETRIEVE"})) {
    // All three hold words become F_HOLD, which key_on_holding handles before its own fallback, so
    // the two methods do not call each other endlessly.
    if (machine_.state == gui_state::holding) return key_on_holding(str("F_HOLD"));
    channel_iterator talking = find_channel(line_status::connected);
    if (!talking.valid()) return false;
    // The key counts as used even when the hold fails; the screen is then left as it is.
    if (hold_channel(talking, 0)) machine_.goto_best_state(false);
    return true;
  }
  return false;
}

// ---- Calling ----------------------------------------------------------------------

bool gui_calls::key_on_calling(const str& key) {
  if (key_is_one_of(key, {"CANCEL", "F_CANCEL", "CLEAR"})) {
    cancel_outgoing_calls(3);
    machine_.goto_best_state(false);
    return true;
  }
  if (key_is_one_of(key, {"F_OK", "ENTER"})) {
    channel_iterator ringing = ringing_channel();
    if (!ringing.valid()) return false;
    // The call is remembered by id and looked up again, because the iterator need not survive the
    // cancelling of the outgoing calls. These are cancelled first, so the answered call does not
    // compete with them.
    int id = ringing->id;
    cancel_outgoing_calls(2);
    connect_channel_with_tone(find_channel_by_id(id));
    return true;
  }
  if (key_is_one_of(key, {"F_CALL_COMPLETION"})) {
    // The outgoing channels are removed before the screen changes, and the key is still reported
    // as not used.
    delete_channels(line_status::calling, line_status::ringback, 3);
    machine_.goto_state(gui_state::call_completion);
    return false;
  }
  if (key_is_one_of(key, {"RIGHT", "F_RIGHT"})) return select_ringing_channel(false);
  if (key_is_one_of(key, {"LEFT"})) return select_ringing_channel(true);
  // Left to the caller before the function keys are asked, so a digit or MENU never counts as a
  // function key here.
  if (key_is_one_of(key, {"MENU"}) || is_dial_key(key)) return false;
  if (function_key_taken(key)) return true;
  return call_key_fallback(key);
}

void gui_calls::display_on_calling() {
  channel_iterator call = find_channel(line_status::calling, line_status::ringback);
  // The outgoing call may be gone before the screen has changed; the tone is stopped and nothing
  // is drawn.
  if (!call.valid()) {
    set_tone(synth_mode::silence);
    return;
  }
  channel_iterator ringing = ringing_channel();
  str waiting = ringing.valid() ? remote_contact_text(*ringing) : str();
  // Without a ringing call only the last key is set, to cancel. With one, it becomes the key that
  // denies the ringing call.
  int keys[4] = {0, 0, 0, fkey_enum::cancel};
  if (ringing.valid()) {
    if (!on(settings_, sid::disable_transfer_soft_key_in_call) && !on(settings_, sid::disable_deflection))
      keys[0] = display_.softkey_for_key_action(str("F_TRANSFER"));
    keys[1] = on(settings_, sid::deny_all_feature) ? display_.softkey_for_key_action(str("F_DENYALL")) : fkey_enum::ok;
    if (count_channels(line_status::ringing, false) >= 2) keys[2] = display_.softkey_for_key_action(str("F_RIGHT"));
    keys[3] = display_.softkey_for_key_action(str("F_DENY"));
  }
  // The offer takes the first slot when it is free, otherwise the third. With the transfer key
  // shown and two calls ringing, it therefore replaces F_RIGHT.
  if (marks.call_completion_open_offer())
    keys[keys[0] == 0 ? 0 : 2] = display_.softkey_for_key_action(str("F_CALL_COMPLETION"));
  str centre = call->is_emergency() ? get_text(1182) : remote_contact_text(*call);
  str title = title_setting(settings_, sid::calling_title, "lang_calling", 257);
  if (on(settings_, sid::show_call_status) && !call->call_status_text.empty()) title = call->call_status_text;
  // The waiting caller goes before the charge, and the charge before the text of whom the call is
  // for.
  str left = !waiting.empty() ? waiting : call->charge_text;
  if (left.empty()) left = call_for_text(*call);
  display_.draw_call_screen(title, centre, str(), left, call->security == 3 ? 1 : 0, keys, 0);
}

// ---- Ringing ----------------------------------------------------------------------

bool gui_calls::key_on_ringing(const str& key) {
  if (key_is_one_of(key, {"CANCEL", "F_CANCEL", "CLEAR"})) {
    ringer_animation_timer.stop();
    reject_ringing_call();
    // CLEAR has refused the call too, but is reported as not used, unlike the two cancel keys.
    return !key.equals(str("CLEAR"));
  }
  if (key_is_one_of(key, {"ENTER"})) {
    ringer_animation_timer.stop();
    channel_iterator call = ringing_channel();
    if (call.valid()) {
      // The other calls are held and the list entry is made before the answer. The search for a
      // held channel below therefore also finds a call that was held only now.
      hold_other_channels(call);
      add_channel_entry(kCallListReceived, call);
      bool headset = settings_.setting(sid::headset_active) == "on";
      // With a held call the audio device stays as it is, except that an active headset takes over
      // when the handset is down and the loudspeaker is not in use.
      if (find_channel(line_status::holding).valid()) {
        if (handset_off_hook == 0 && audio_.audio_device != gui_audio::kAudioSpeaker && headset)
          audio_.set_audio_device(gui_audio::kAudioHeadset);
      } else {
        // With no held call the device is chosen afresh: the handset when it is off the hook, else
        // the active headset, else the loudspeaker.
        audio_.set_audio_device(handset_off_hook == 0 && headset ? gui_audio::kAudioHeadset
                                : handset_off_hook != 0          ? gui_audio::kAudioHandset
                                                                 : gui_audio::kAudioSpeaker);
      }
      answer_call(call);
    }
    machine_.goto_best_state(false);
    return false;
  }
  if (key_is_one_of(key, {"F_LEFT", "LEFT", "F_RIGHT", "RIGHT"})) {
    bool changed = select_ringing_channel(key_is_one_of(key, {"F_LEFT", "LEFT"}));
    // An emptied ticker makes the next drawing start with the newly selected caller instead of
    // scrolling on through the old one.
    if (changed) call_ticker.clear();
    return changed;
  }
  // Ringing takes the audio keys whole: handed on to the key actions they
  // would switch the device once more, and hang up the call just answered.
  if (key_is_one_of(key, {"SPEAKER", "HEADSET"})) {
    ringer_animation_timer.stop();
    channel_iterator call = ringing_channel();
    // When the setting is off or nothing rings, HEADSET still toggles the headset, while SPEAKER
    // does nothing; both count as used.
    if (on(settings_, sid::speaker_receive_call) && call.valid()) {
      if (key.equals(str("SPEAKER"))) {
        connect_channel_with_audio(call);
      } else {
        connect_channel_on_headset(call);
      }
      machine_.goto_best_state(false);
    } else if (key.equals(str("HEADSET"))) {
      audio_.toggle_headset();
    }
    return true;
  }
  if (is_dial_key(key)) return false;
  if (function_key_taken(key)) return true;
  return call_key_fallback(key);
}

void gui_calls::display_on_ringing() {
  channel_iterator call = ringing_channel();
  // The call can end between two drawings; the machine then picks another screen.
  if (!call.valid()) {
    machine_.goto_best_state(false);
    return;
  }
  int keys[4] = {0, 0, 0, 0};
  if (on(settings_, sid::deny_all_feature)) keys[0] = display_.softkey_for_key_action(str("F_DENYALL"));
  if (count_channels(line_status::ringing, false) >= 2) keys[2] = display_.softkey_for_key_action(str("F_RIGHT"));
  if (!on(settings_, sid::disable_deflection) && !on(settings_, sid::disable_transfer_soft_key_in_call))
    keys[3] = display_.softkey_for_key_action(str("F_TRANSFER"));
  str caller = remote_contact_text(*call);
  str called_user = gui_text::uri_user_or_host(call->local_address);
  str called_name = party_text(call->local_address);
  str diverted_by;
  // The first related contact names the called party, from its first two lines where it has them.
  // With two or more contacts, the last one names who diverted the call.
  if (!call->related_contacts.empty()) {
    list<str> lines = contact_texts(call->related_contacts.front(), false);
    if (!lines.empty()) called_name = lines.count() > 1 ? lines.front() + " " + *(++lines.begin()) : lines.front();
  }
  if (call->related_contacts.count() >= 2) {
    list<str> lines = contact_texts(call->related_contacts.back(), false);
    if (!lines.empty()) diverted_by = lines.front();
  }
  const str call_for = call_for_text(*call);
  // The call-for text takes the place of the diverting party, which moves to called_user unless
  // the low byte marks a private call. called_user shows only when called_name is empty.
  if (!call_for.empty()) {
    if (call->get_diversion(0xff) != kPrivateCall) called_user = diverted_by;
    diverted_by = call_for;
  }
  // A text up to 128 wide stands still. A wider one moves one step with each drawing and starts
  // again from the full text once less than 128 of it is left, so the line does not run empty.
  if (display_.text_width(caller, kTextFont) < 129) {
    call_ticker = caller;
  } else if (ticker_restart || call_ticker.empty() || display_.text_width(call_ticker, kTextFont) < 128) {
    call_ticker = caller + " ";
    ticker_restart = false;
  } else {
    call_ticker = gui_text::ticker_step(call_ticker);
  }
  // Only value 3, SRTP together with TLS in media_security_suffix, gets the icon; one of them
  // alone does not.
  int icon = call->security == 3 ? 1 : 0;
  // The animated layout shows the scrolling ticker; the text page shows the whole caller text,
  // with the called party in its title.
  if (on(settings_, sid::ringer_animation)) {
    display_.draw_call_screen(call_ticker, str(), str(), diverted_by, icon, keys, 0);
    display_.draw_ringer_animation();
  } else {
    str title = get_text(161) + " " + (called_name.empty() ? called_user : called_name);
    display_.draw_text_page(false, title, diverted_by.empty() ? caller : caller + " > " + diverted_by, keys);
    display_.flush(true);
  }
}

// ---- Connected --------------------------------------------------------------------

bool gui_calls::cancel_in_call() {
  // A ringing call is refused first and the talking call goes on. True tells that a ringing call
  // was there; false, that the active call was ended.
  if (ringing_channel().valid()) {
    reject_ringing_call();
    return true;
  }
  end_active_call();
  return false;
}

void gui_calls::end_active_call() {
  channel_iterator call = find_channel(line_status::connected);
  // A connected call is ended before one that the other side holds.
  if (!call.valid()) call = find_channel(line_status::on_hold);
  if (call.valid()) {
    // A call with a charge to show is only terminated, not deleted, so its channel can still
    // supply the amount. With no charge, or with the display "off", the channel goes at once.
    if (call->charge_text.empty() || settings_.setting(sid::aoc_amount_display) == "off") delete_channel(call, 3);
    else call->terminate(3);
  }
  set_tone(synth_mode::silence);
  machine_.goto_best_state(false);
}

void gui_calls::hold_all_calls() {
  // The screen is chosen once after the loop, so it does not change between the single holds.
  for (channel_iterator it = channels.begin(); it.valid(); ++it)
    if (it->call_state == line_status::connected) hold_channel(it, 0);
  machine_.goto_best_state(false);
}

bool gui_calls::key_on_connected(const str& key) {
  // The setting swaps two keys. When on, CANCEL refuses a ringing call first and F_ABORT ends the
  // active call; when off, it is the other way round.
  bool short_cancel = on(settings_, sid::short_cancel_denies_call);
  if (key_is_one_of(key, {"CANCEL", "F_CANCEL"})) {
    if (short_cancel) return cancel_in_call();
    end_active_call();
    return false;
  }
  if (key_is_one_of(key, {"F_ABORT"})) {
    if (!short_cancel) return cancel_in_call();
    end_active_call();
    return false;
  }
  if (key_is_one_of(key, {"ENTER", "F_OK"})) {
    // With nothing ringing the key is left to the caller.
    if (!ringing_channel().valid()) return false;
    connect_ringing_call_audio();
    return true;
  }
  if (key_is_one_of(key, {"LEFT", "F_LEFT"})) return select_ringing_channel(true);
  if (key_is_one_of(key, {"RIGHT", "F_RIGHT"})) return select_ringing_channel(false);
  if (is_dial_key(key)) {
    // The digit is only collected for display here; sending it into the call is not this method's
    // work.
    edit_.edit_buffer += key;
    machine_.DisplayState(false, false);
    return true;
  }
  if (function_key_taken(key)) return true;
  return call_key_fallback(key);
}

void gui_calls::display_on_connected() {
  channel_iterator ringing = ringing_channel();
  // The details and the ringing caller use the same left text, and the details are written last,
  // so they must be closed for the caller to show.
  if (call_details_shown && ringing.valid()) call_details_shown = false;
  str connected_title = title_setting(settings_, sid::connected_title, "lang_connected", 258);
  str held_title = title_setting(settings_, sid::held_by_title, "lang_held_by", 261);
  channel_iterator first_connected = find_channel(line_status::connected);
  channel_iterator call = first_connected.valid() ? first_connected : find_channel(line_status::on_hold);
  if (!call.valid()) return;
  int keys[4] = {0, 0, 0, 0};
  if (ringing.valid()) {
    if (on(settings_, sid::deny_all_feature)) keys[0] = display_.softkey_for_key_action(str("F_DENYALL"));
    if (count_channels(line_status::ringing, false) >= 2) keys[2] = display_.softkey_for_key_action(str("F_RIGHT"));
    if (!on(settings_, sid::disable_deflection) && !on(settings_, sid::disable_transfer_soft_key_in_call))
      keys[3] = display_.softkey_for_key_action(str("F_TRANSFER"));
  } else {
    const bool conference = machine_.is_conference();
    // The key needs more than one call and no more than the host allows: with a limit of 3 it
    // appears for 2 and 3 calls, not for 1 or 4. In a conference it holds, otherwise it starts
    // one.
    const unsigned calls = static_cast<unsigned>(count_channels(line_status::connected, false) + count_held_channels());
    if (calls > 1 && calls <= services_.host.max_conference_members()) {
      if (conference && !on(settings_, sid::disable_transfer_soft_key_in_call))
        keys[0] = display_.softkey_for_key_action(str("F_HOLD"));
      else if (!conference && !on(settings_, sid::disable_conference_soft_key_in_call))
        keys[0] = display_.softkey_for_key_action(str("F_CONF_ON"));
    }
    // While muted, the key to unmute goes before dual audio. With the loudspeaker in use and no
    // mute, the slot stays empty.
    if (muted != 0) keys[1] = display_.softkey_for_key_action(str("F_UNMUTE"));
    else if (audio_.audio_device != gui_audio::kAudioSpeaker) keys[1] = display_.softkey_for_key_action(str("F_DUAL_AUDIO"));
    if (!conference)
      keys[2] = display_.softkey_for_key_action(str(on(settings_, sid::cmc_feature) ? "F_CMC" : "F_DIALOG"));
    if (!on(settings_, sid::disable_transfer_soft_key_in_call))
      keys[3] = display_.softkey_for_key_action(str("F_TRANSFER"));
  }
  str left = call->info_text;
  if (left.empty()) left = call_for_text(*call);
  if (ringing.valid()) {
    const str ringing_for = call_for_text(*ringing);
    left = remote_contact_text(*ringing);
    if (!ringing_for.empty()) left += " " + ringing_for;
  }
  str duration;
  if (call->connected_once != 0) {
    int64_t now_ms = clock_now_ms();
    // Puts together what mark_connected_once took apart: 12345 ms were stored as 12 s and 345000
    // us, and give 12345 ms again.
    int64_t start_ms = static_cast<int64_t>(call->start_secs) * 1000 + call->start_usecs / 1000;
    duration = duration_text((now_ms - start_ms) / 1000);
  } else {
    // Until the first connection is marked the time stands at zero and another title is used; the
    // title of a held call does not change.
    duration = duration_text(0);
    connected_title = get_text(902);
  }
  if (!call->charge_text.empty()) duration = call->charge_text + " " + duration;
  if (!call->call_center_info.empty()) duration += str(" ") + call->call_center_info;
  str title = first_connected.valid() ? connected_title : held_title;
  str centre = call->is_emergency() ? get_text(1182) : remote_contact_text(*call);
  if (call_details_shown) centre += str(" - ") + call->codec_name + media_security_suffix(call->security);
  // The same scrolling rule as on the Ringing screen, but with no outside request to restart.
  if (display_.text_width(centre, kTextFont) < 129) {
    call_ticker = centre;
  } else if (call_ticker.empty() || display_.text_width(call_ticker, kTextFont) < 128) {
    call_ticker = centre + " ";
  } else {
    call_ticker = gui_text::ticker_step(call_ticker);
  }
  if (call_details_shown) left = str("Rx/Tx: ") + call->rx_packets_text + "/" + call->tx_packets_text;
  display_.draw_call_screen(title, call_ticker, duration, left, call->security == 3 ? 1 : 0, keys, 0);
}

// ---- Holding ----------------------------------------------------------------------

bool gui_calls::key_on_holding(const str& key) {
  channel_iterator ringing = ringing_channel();
  if (key_is_one_of(key, {"CLEAR", "CANCEL", "F_CANCEL"})) {
    // The order matters: a ringing call is refused first, then a held call whose retrieval was
    // rejected is ended, and only then does the setting count. The key is used up in each case.
    if (ringing_count_at_entry >= 1 && ringing.valid()) {
      reject_ringing_call();
    } else if (holding_call.valid() && holding_call->retrieve_rejected != 0) {
      holding_call->terminate(3);
      machine_.goto_best_state(false);
    } else if (on(settings_, sid::cancel_on_hold)) {
      // The deletion goes by state and not by channel, so it runs only for a single held call.
      // With two or more the key changes nothing.
      if (held_count_at_entry == 1) {
        delete_channels(line_status::holding, line_status::holding, 3);
        machine_.goto_best_state(false);
      }
    } else if (!find_channel(line_status::holding).valid()) {
      machine_.goto_best_state(false);
    }
    return true;
  }
  if (key_is_one_of(key, {"RIGHT", "F_RIGHT", "LEFT", "F_LEFT"})) {
    bool right = key_is_one_of(key, {"RIGHT", "F_RIGHT"});
    // The argument asks for the backward direction, hence the negation.
    if (ringing.valid()) return select_ringing_channel(!right);
    if (held_count_at_entry > 1 && holding_call.valid()) {
      channel_iterator next;
      channel_iterator it = holding_call;
      // The walk takes at most one step more than there are channels, enough for a full circle
      // back to the start but never endless.
      for (int guard = 0; guard <= channels.count(); ++guard) {
        if (right) {
          // Right walks towards the front of the list and left towards its end, both wrapping
          // round. With held calls at places 0, 1 and 2 and the first selected, RIGHT selects
          // place 2. The front is tested before stepping, as nothing lies ahead of it.
          if (it == channels.begin()) it = channels.rbegin();
          else --it;
        } else {
          ++it;
          if (!it.valid()) it = channels.begin();
        }
        if (!it.valid()) break;
        if (it->call_state == line_status::holding) {
          next = it;
          break;
        }
      }
      if (next.valid()) holding_call = next;
      machine_.DisplayState(false, false);
    }
    return true;
  }
  if (key_is_one_of(key, {"F_UP", "F_DOWN"})) return false;
  if (key_is_one_of(key, {"F_DRIGHT"})) return select_ringing_channel(false);
  // Must stand before the next branch, which takes F_OK too and would retrieve the held call.
  // ENTER is not listed here, so it retrieves even while a call rings.
  if (key_is_one_of(key, {"F_OK"}) && ringing.valid()) {
    connect_ringing_call_audio();
    return true;
  }
  if (key_is_one_of(key, {"F_OK", "ENTER", "F_HOLD", "F_HOLD_PRIVATE", "HOLD"})) {
    // Falls back to the first held channel when none is selected. The state is tested again
    // because the selected call may have left holding since.
    channel_iterator call = holding_call.valid() ? holding_call : find_channel(line_status::holding);
    if (call.valid() && call->call_state == line_status::holding && retrieve_channel(call, true))
      machine_.goto_best_state(false);
    return false;
  }
  if (is_dial_key(key)) {
    // The digit opens a new number entry while the calls stay held.
    start_number_entry(key, 0, false);
    return false;
  }
  if (function_key_taken(key)) return true;
  return call_key_fallback(key);
}

void gui_calls::display_on_holding() {
  str centre = holding_call.valid() ? remote_contact_text(*holding_call) : str();
  int keys[4] = {0, fkey_enum::contactpool, 0, 0};
  // With two or more held calls the arrows take over the middle slots; a ringing call below
  // overwrites these again.
  if (held_count_at_entry >= 2) {
    keys[0] =
        on(settings_, sid::disable_conference_soft_key_in_call) ? 0 : display_.softkey_for_key_action(str("F_CONF_ON"));
    keys[1] = display_.softkey_for_key_action(str("F_LEFT"));
    keys[2] = display_.softkey_for_key_action(str("F_RIGHT"));
  }
  str left;
  channel_iterator ringing = ringing_channel();
  if (!ringing.valid()) {
    if (!on(settings_, sid::disable_transfer_soft_key_in_call))
      keys[3] = display_.softkey_for_key_action(str("F_TRANSFER"));
  } else {
    left = party_text(ringing->remote);
    // Each slot is written again, empty ones as 0, so no key meant for the held calls stays beside
    // the ringing one. F_DRIGHT moves between ringing calls.
    keys[0] = on(settings_, sid::deny_all_feature) ? display_.softkey_for_key_action(str("F_DENYALL")) : 0;
    keys[1] = 0;
    keys[2] = ringing_count_at_entry >= 2 ? display_.softkey_for_key_action(str("F_DRIGHT")) : 0;
    keys[3] = !on(settings_, sid::disable_deflection) && !on(settings_, sid::disable_transfer_soft_key_in_call)
                  ? display_.softkey_for_key_action(str("F_TRANSFER"))
                  : 0;
  }
  display_.draw_call_screen(get_text(149) + str(held_count_at_entry, 0), centre, str(), left, 0, keys, 0);
}

// An unlisted value gives an empty text, so the caller can append the result without a test.
str gui_calls::media_security_suffix(int value) {
  switch (value) {
    case 1:
      return " (SRTP)";
    case 2:
      return " (TLS)";
    case 3:
      return " (SRTP/TLS)";
    default:
      return str();
  }
}
