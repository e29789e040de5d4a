// A local conference: the conference key joins the talking and the held
// calls (lid mixes every stream that talks), the Conference screen shows
// the members, one selected member, the duration and a waiting call, and
// its keys select members, end or hold the conference.

#include "core/clock.h"
#include "core/log.h"
#include "emergency/emergency_calls.h"
#include "gui/call_features/call_features.h"
#include "gui/edit/edit.h"
#include "settings/language.h"

namespace {

constexpr int kEndedByUser = 3;
constexpr int kReasonTidy = 6;
constexpr int kRefusalMs = 2000;

// Minutes:seconds below an hour, hours:minutes from then on.
str conference_duration(int64_t secs) {
  if (secs < 0) secs = 0;
  int64_t a = secs < 3600 ? secs / 60 : secs / 3600;
  int64_t b = secs < 3600 ? secs % 60 : (secs / 60) % 60;
  return str(static_cast<int>(a), 0) + ":" + str(static_cast<int>(b), 2);
}

}  // namespace

bool gui_call_features::conference_has_room(unsigned channels_count) {
  unsigned most = services_.host.max_conference_members();
  if (most >= channels_count) return true;
  log_printf(LOG_ERROR, LOG_MOD_GUI, "Too many channels for conference %u/%u\n", channels_count, most);
  return false;
}

// The calls that still talk after one stopped get their media restarted.
void gui_call_features::recall_connection() {
  int restarted = 0;
  for (const line_status& c : calls_.channels) {
    if (c.call_state != line_status::connected) continue;
    if (log_get_level(LOG_MOD_GUI) >= 9) log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Recalling connection %d\n", c.id);
    events.raise(&call_features_events::media_restart_due, str(c.id, 0));
    ++restarted;
  }
  conference_active = restarted > 1 ? 1 : 0;
}

// ---- joining the calls ----------------------------------------------------------

bool gui_call_features::start_conference() {
  if (services_.emergency.is_call_active()) {
    events.raise(&call_features_events::message_shown, get_text(1142), str("forbidden"), kRefusalMs, 0);
    return false;
  }
  int line = services_.settings.setting(sid::active_line).to_int(0);
  str server = services_.settings.setting(aid::conferencing, line);
  if (!server.empty()) {
    events.raise(&call_features_events::dial_due, 3, server, identities_.usable_identity_address(), str("CONFERENCE"));
    return true;
  }
  int n = calls_.count_channels(line_status::connected, false) + calls_.count_held_channels();
  if (n < 2 || static_cast<unsigned>(n) > services_.host.max_conference_members() ||
      !conference_has_room(static_cast<unsigned>(n)))
    return false;
  if (find(line_status::on_hold).valid()) return false;
  if (toggle_conference_flag()) {
    calls_.conference_pending = 1;
    bool every = services_.settings.setting_bool(aid::reciprocal_hold, current_identity_number());
    for (channel_iterator it = calls_.channels.begin(); it.valid(); ++it) {
      if (!every && it->is_on_hold()) continue;
      if (it->call_state == line_status::holding) events.raise(&call_features_events::call_retrieve_due, it, false);
    }
    calls_.conference_pending = 0;
  } else {
    events.raise(&call_features_events::all_calls_hold_due);
  }
  return true;
}

bool gui_call_features::conference_key_action() {
  int line = services_.settings.setting(sid::active_line).to_int(0);
  str server = services_.settings.setting(aid::conferencing, line);
  if (!server.empty()) {
    events.raise(&call_features_events::dial_due, 3, server, identities_.usable_identity_address(), str("CONFERENCE"));
    return true;
  }
  if (machine_.is_conference()) {
    clear_conference_flag();
    events.raise(&call_features_events::all_calls_hold_due);
    return true;
  }
  if (start_conference()) machine_.goto_best_state(false);
  return true;
}

// ---- the Conference state -------------------------------------------------------

void gui_call_features::enter_on_conference() {
  set_conference_flag(true);
  audio_.play_call_progress_tone(0);
  conference_members = calls_.count_channels(line_status::connected, false);
  calls_.start_call_refresh();
}

void gui_call_features::leave_conference() {
  clear_conference_flag();
  calls_.call_details_shown = false;
  calls_.call_refresh_timer.stop();
  calls_.delete_channels(line_status::closed, line_status::closed, kReasonTidy);
}

void gui_call_features::end_conference() {
  for (;;) {
    channel_iterator member = find(line_status::connected);
    if (!member.valid()) break;
    calls_.connected_call = member;
    member->terminate(kEndedByUser);
  }
  clear_conference_flag();
  machine_.goto_best_state(true);
}

void gui_call_features::end_or_hold_conference(const str& key) {
  if (!key.equals(str("F_HOLD")) && services_.settings.setting_bool(sid::cancel_conference, -1)) {
    end_conference();
    return;
  }
  clear_conference_flag();
  events.raise(&call_features_events::all_calls_hold_due);
}

bool gui_call_features::cancel_in_conference(const str& key) {
  if (calls_.ringing_channel().valid()) {
    calls_.reject_ringing_call();
    return true;
  }
  end_or_hold_conference(key);
  return false;
}

// RIGHT selects the member before the selected one, LEFT the one after
// (round the talking calls).
void gui_call_features::select_conference_member(bool right) {
  channel_iterator it = calls_.connected_call;
  if (right) {
    if (it.valid()) --it;
    if (!it.valid()) {
      it = calls_.channels.rbegin();
      while (it.valid() && it->call_state != line_status::connected) --it;
    }
  } else {
    if (it.valid()) ++it;
    if (!it.valid()) it = find(line_status::connected);
  }
  calls_.connected_call = it;
  machine_.DisplayState(false, false);
}

bool gui_call_features::key_on_conference(const str& key) {
  bool short_cancel = services_.settings.setting_bool(sid::short_cancel_denies_call, -1);
  if (key_is(key, {"F_CANCEL", "CANCEL"})) {
    if (short_cancel) return cancel_in_conference(key);
    end_or_hold_conference(key);
    return false;
  }
  if (key_is(key, {"F_ABORT"})) {
    if (!short_cancel) return cancel_in_conference(key);
    end_or_hold_conference(key);
    return false;
  }
  bool right = key_is(key, {"RIGHT"});
  if (right || key_is(key, {"LEFT"})) {
    if (calls_.ringing_channel().valid()) return calls_.select_ringing_channel(!right);
    if (conference_members > 1) select_conference_member(right);
    return true;
  }
  if (key_is(key, {"DOWN", "F_DOWN"})) {
    list_.down(1);
    return true;
  }
  if (key_is(key, {"UP", "F_UP"})) {
    list_.up(1);
    return true;
  }
  if (gui_edit::is_dial_char(key)) return false;
  if (keys_.is_function_key(key)) return handle_fkey(key);
  if (key_is(key, {"ENTER", "F_OK"})) {
    channel_iterator ringing = calls_.ringing_channel();
    if (!ringing.valid()) return false;
    calls_.connect_channel_with_tone(ringing);
    return true;
  }
  // The hook switch goes to the key actions, which end, hold or keep every
  // member (conf_hangup, cancel_conference), never just one of them.
  if (key_is(key, {"ONHOOK"})) return false;
  return calls_.call_key_fallback(key);
}

void gui_call_features::display_on_conference() {
  int count = calls_.count_channels(line_status::connected, false);
  const bool too_many = static_cast<unsigned>(count) > services_.host.max_conference_members();
  if (!machine_.is_conference() || count <= 1 || too_many) {
    if (count > 1) set_conference_flag(true);
    else clear_conference_flag();
    machine_.goto_best_state(false);
    return;
  }
  conference_members = count;
  if (!calls_.connected_call.valid()) calls_.connected_call = find(line_status::connected);
  channel_iterator first = find(line_status::connected);
  channel_iterator last = calls_.find_channel(list<int>{line_status::connected}, true, false);
  if (!first.valid() || !last.valid() || first == last) {
    machine_.goto_best_state(false);
    return;
  }
  int icon = first->security == 3 ? 1 : 0;
  int64_t start_ms = static_cast<int64_t>(first->start_secs) * 1000 + first->start_usecs / 1000;
  str duration = conference_duration((clock_now_ms() - start_ms) / 1000);
  if (!first->charge_text.empty()) duration = first->charge_text + " " + duration;
  str left = first->info_text;
  channel_iterator ringing = calls_.ringing_channel();
  if (ringing.valid()) {
    const str ringing_for = calls_.call_for_text(*ringing);
    left = calls_.remote_contact_text(*ringing);
    if (!ringing_for.empty()) left += " " + ringing_for;
  }
  bool no_transfer_key = services_.settings.setting_bool(sid::disable_transfer_soft_key_in_call, -1);
  int keys[4] = {0, 0, 0, 0};
  if (left.empty()) {
    if (!no_transfer_key) keys[0] = display_.softkey_for_key_action(str("F_HOLD"));
    if (calls_.muted != 0) keys[1] = display_.softkey_for_key_action(str("F_UNMUTE"));
    if (!no_transfer_key) keys[3] = display_.softkey_for_key_action(str("F_TRANSFER"));
  } else {
    if (services_.settings.setting_bool(sid::deny_all_feature, -1))
      keys[0] = display_.softkey_for_key_action(str("F_DENYALL"));
    if (!services_.settings.setting_bool(sid::disable_deflection, -1) && !no_transfer_key)
      keys[3] = display_.softkey_for_key_action(str("F_TRANSFER"));
  }
  str title = get_text(786) + ": " + str(count, 0);
  str centre = calls_.connected_call.valid() ? calls_.remote_contact_text(*calls_.connected_call) : str();
  display_.draw_call_screen(title, centre, duration, left, icon, keys, 0);
}
