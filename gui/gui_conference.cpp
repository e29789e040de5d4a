// A local conference: the conference key joins the talking and the held
// calls (lid mixes every stream that talks), the Conference screen shows
// the members, one selected member, the duration and a waiting call, and
// its keys select members, end or hold the conference.

#include "core/clock.h"
#include "core/log.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_key_words.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kEndedByUser = 3;
constexpr int kReasonTidy = 6;
constexpr int kRefreshMs = 1000;
constexpr int kRefusalMs = 2000;

// Minutes:seconds below an hour, hours:minutes from then on.
str conference_duration(int64_t secs) {
  if (secs < 0) secs = 0;
  int64_t a = secs < 3600 ? secs / 60 : secs / 3600;
  int64_t b = secs < 3600 ? secs % 60 : (secs / 60) % 60;
  return str(static_cast<int>(a), 0) + ":" + str(static_cast<int>(b), 2);
}

}  // namespace

// ---- the conference flag ------------------------------------------------------

void gui_object::set_conference_flag(bool count) { features_.set_conference_flag(count); }
void gui_object::clear_conference_flag() { features_.clear_conference_flag(); }
bool gui_object::toggle_conference_flag() { return features_.toggle_conference_flag(); }

unsigned gui_object::max_conference_members() const { return links_.host.max_conference_members(); }

// The limit is inclusive: with room for 3, three channels pass and a fourth is refused and logged.
bool gui_object::conference_has_room(unsigned channels_count) {
  unsigned most = max_conference_members();
  if (most >= channels_count) return true;
  log_printf(LOG_ERROR, LOG_MOD_GUI, "Too many channels for conference %u/%u\n", channels_count, most);
  return false;
}

// The calls that still talk after one stopped get their media restarted.
void gui_object::recall_connection() {
  int restarted = 0;
  for (const line_status& c : channels) {
    if (c.call_state != line_status::connected) continue;
    if (log_get_level(LOG_MOD_GUI) >= 9) log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Recalling connection %d\n", c.id);
    links_.sip.restart_media(str(c.id, 0));
    ++restarted;
  }
  // One remaining talker is an ordinary call, so the conference counts as active only from two
  // restarted streams on.
  conference_active = restarted > 1 ? 1 : 0;
}

// ---- joining the calls ----------------------------------------------------------

bool gui_object::start_conference() {
  // Tested before anything is dialled or retrieved, so an emergency call is left undisturbed by
  // the joining.
  if (links_.emergency.is_call_active()) {
    show_message(get_text(1142), str("forbidden"), kRefusalMs, 0);
    return false;
  }
  int line = setting(sid::active_line).to_int(0);
  str server = setting(aid::conferencing, line);
  // With a conference server configured for the active line, the server is dialled and no local
  // joining takes place.
  if (!server.empty()) {
    dial(3, server, usable_identity_address(), str("CONFERENCE"));
    return true;
  }
  int n = count_channels(line_status::connected, false) + count_held_channels();
  if (n < 2 || static_cast<unsigned>(n) > max_conference_members() || !conference_has_room(static_cast<unsigned>(n)))
    return false;
  // A call in on_hold refuses the conference; calls in holding are the ones the loop below brings
  // back.
  if (find_channel(line_status::on_hold).valid()) return false;
  // The toggle decides the direction: true joins the calls, false puts them all on hold.
  if (toggle_conference_flag()) {
    // Set only while the loop retrieves calls, and reset before returning.
    conference_pending = 1;
    bool every = setting_bool(aid::reciprocal_hold, current_identity_number());
    for (channel_iterator it = channels.begin(); it.valid(); ++it) {
      // Without reciprocal_hold, a call that reports is_on_hold() is passed over.
      if (!every && it->is_on_hold()) continue;
      if (it->call_state == line_status::holding) retrieve_channel(it, false);
    }
    conference_pending = 0;
  } else {
    hold_all_calls();
  }
  return true;
}

bool gui_object::conference_key_action() {
  int line = setting(sid::active_line).to_int(0);
  str server = setting(aid::conferencing, line);
  if (!server.empty()) {
    dial(3, server, usable_identity_address(), str("CONFERENCE"));
    return true;
  }
  // The key works as a switch: pressed during a conference, it drops the flag first and then holds
  // every call.
  if (is_conference()) {
    clear_conference_flag();
    hold_all_calls();
    return true;
  }
  // The key counts as handled even if the conference was refused; only the change of screen
  // depends on success.
  if (start_conference()) goto_best_state(false);
  return true;
}

// ---- the Conference state -------------------------------------------------------

void gui_object::enter_on_conference() {
  set_conference_flag(true);
  play_call_progress_tone(0);
  // Kept for the LEFT and RIGHT keys, which move the selection only with more than one member.
  conference_members = count_channels(line_status::connected, false);
  TIMEOUT_START(call_refresh_timer, kRefreshMs, call_refresh_tick, -1, this, nullptr);
}

void gui_object::leave_conference() {
  clear_conference_flag();
  call_details_shown = false;
  call_refresh_timer.stop();
  // Closed calls that were still listed are removed on leaving.
  delete_channels(line_status::closed, kReasonTidy);
}

void gui_object::user_input_on_conference() {}

void gui_object::end_conference() {
  // Searches from the start each time rather than stepping through a list that terminate may
  // change. The loop relies on terminate taking the member out of the connected state.
  for (;;) {
    channel_iterator member = find_channel(line_status::connected);
    if (!member.valid()) break;
    connected_call = member;
    member->terminate(kEndedByUser);
  }
  clear_conference_flag();
  goto_best_state(true);
}

// F_HOLD always holds. Other keys end the calls if cancel_conference is on, and otherwise hold
// them too.
void gui_object::end_or_hold_conference(const str& key) {
  if (!key.equals(str("F_HOLD")) && setting_bool(sid::cancel_conference)) {
    end_conference();
    return;
  }
  clear_conference_flag();
  hold_all_calls();
}

// A waiting call is dealt with first: it is rejected, the conference goes on and the result is
// true. Only without one is the conference itself ended or held, and the result is false.
bool gui_object::cancel_in_conference(const str& key) {
  if (ringing_channel().valid()) {
    reject_ringing_call();
    return true;
  }
  end_or_hold_conference(key);
  return false;
}

bool gui_object::key_on_conference(const str& key) {
  // Decides which key may refuse a waiting call. If on, CANCEL refuses it and F_ABORT goes
  // straight to the conference; if off, the two swap roles.
  bool short_cancel = setting_bool(sid::short_cancel_denies_call);
  if (key_is_one_of(key, {"F_CANCEL", "CANCEL"})) {
    if (short_cancel) return cancel_in_conference(key);
    end_or_hold_conference(key);
    return false;
  }
  if (key_is_one_of(key, {"F_ABORT"})) {
    if (!short_cancel) return cancel_in_conference(key);
    end_or_hold_conference(key);
    return false;
  }
  bool right = key_is_one_of(key, {"RIGHT"});
  if (right || key_is_one_of(key, {"LEFT"})) {
    // While a call rings, the arrows choose among the ringing calls and leave the selected member
    // alone.
    if (ringing_channel().valid()) return select_ringing_channel(!right);
    if (conference_members > 1) {
      channel_iterator it = connected_call;
      if (right) {
        // RIGHT steps towards older calls, as the list runs oldest first. Past the front it wraps
        // to the newest connected call; LEFT goes the other way and wraps to the oldest.
        if (it.valid()) --it;
        if (!it.valid()) {
          it = channels.rbegin();
          while (it.valid() && it->call_state != line_status::connected) --it;
        }
      } else {
        if (it.valid()) ++it;
        if (!it.valid()) it = find_channel(line_status::connected);
      }
      connected_call = it;
      DisplayState(false, false);
    }
    return true;
  }
  if (key_is_one_of(key, {"DOWN", "F_DOWN"})) {
    selection_list.down(1);
    return true;
  }
  if (key_is_one_of(key, {"UP", "F_UP"})) {
    selection_list.up(1);
    return true;
  }
  // False leaves the digit to the caller, and this test has to come before the function keys and
  // the fallback.
  if (is_dial_char(key)) return false;
  if (is_function_key(key)) return handle_fkey(key, true);
  if (key_is_one_of(key, {"ENTER", "F_OK"})) {
    // ENTER takes the waiting call; with none ringing the key is reported as not handled.
    channel_iterator ringing = ringing_channel();
    if (!ringing.valid()) return false;
    connect_channel_with_tone(ringing);
    return true;
  }
  return call_key_fallback(key);
}

// Also guards the state: before drawing it checks that a conference still exists, and otherwise
// moves to another screen without drawing.
void gui_object::display_on_conference(bool) {
  int count = count_channels(line_status::connected, false);
  // If one of two members hangs up, count is 1, the flag is cleared and the best state takes over.
  // Two or more calls with the flag missing set it first.
  if (!is_conference() || count <= 1 || static_cast<unsigned>(count) > max_conference_members()) {
    if (count > 1) set_conference_flag(true);
    else clear_conference_flag();
    goto_best_state(false);
    return;
  }
  conference_members = count;
  // delete_channel empties connected_call when the selected member goes, so the selection falls
  // back to the first connected call.
  if (!connected_call.valid()) connected_call = find_channel(line_status::connected);
  channel_iterator first = find_channel(line_status::connected);
  channel_iterator last = find_channel(list<int>{line_status::connected}, true, false);
  if (!first.valid() || !last.valid() || first == last) {
    goto_best_state(false);
    return;
  }
  int icon = first->security == 3 ? 1 : 0;
  // Widened before multiplying, so seconds times 1000 can't overflow an int. 10 s and 500000 µs
  // give 10500 ms.
  int64_t start_ms = static_cast<int64_t>(first->start_secs) * 1000 + first->start_usecs / 1000;
  // The duration runs from the first connected member's start: 75 s reads 1:15, and 3700 s reads
  // 1:01, now as hours and minutes.
  str duration = conference_duration((clock_now_ms() - start_ms) / 1000);
  if (!first->charge_text.empty()) duration = first->charge_text + " " + duration;
  str left = first->info_text;
  channel_iterator ringing = ringing_channel();
  if (ringing.valid()) {
    const str ringing_for = call_for_text(*ringing);
    // A ringing caller replaces the info text, as both share the same place on the screen.
    left = remote_contact_text(*ringing);
    if (!ringing_for.empty()) left += " " + ringing_for;
  }
  bool no_transfer_key = setting_bool(sid::disable_transfer_soft_key_in_call);
  int keys[4] = {0, 0, 0, 0};
  // The soft keys follow the left text: hold, unmute and transfer without one, deny-all and
  // transfer with one. A slot left at 0 gets no key action.
  if (left.empty()) {
    if (!no_transfer_key) keys[0] = softkey_for_key_action(str("F_HOLD"));
    if (muted != 0) keys[1] = softkey_for_key_action(str("F_UNMUTE"));
    if (!no_transfer_key) keys[3] = softkey_for_key_action(str("F_TRANSFER"));
  } else {
    if (setting_bool(sid::deny_all_feature)) keys[0] = softkey_for_key_action(str("F_DENYALL"));
    if (!setting_bool(sid::disable_deflection) && !no_transfer_key) keys[3] = softkey_for_key_action(str("F_TRANSFER"));
  }
  str title = get_text(786) + ": " + str(count, 0);
  str centre = connected_call.valid() ? remote_contact_text(*connected_call) : str();
  draw_call_screen(title, centre, duration, left, icon, keys, 0);
}
