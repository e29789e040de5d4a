// The call screens' steps on entering and leaving them (Calling, Ringing,
// Connected, Holding), their one-second refresh and the end of the calls
// being set up. Drawing and keys stay with the GUI; what these steps need
// of it goes through the host.

#include "gui/base/text_forms.h"
#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/edit/edit.h"
#include "gui/display/display.h"
#include "gui/state/state_machine.h"

namespace {

constexpr int kCallRefreshMs = 1000;
constexpr int kRingerAnimationMs = 500;

}  // namespace

// ---- The refresh -----------------------------------------------------------------

void gui_calls::start_call_refresh() {
  TIMEOUT_START(call_refresh_timer, kCallRefreshMs, call_refresh_tick, -1, this, nullptr);
}

void gui_calls::start_screen_refresh(int ms, void (*tick)(void*, void*), void* owner) {
  TIMEOUT_START(call_refresh_timer, ms, tick, 0, owner, nullptr);
}

void gui_calls::stop_call_refresh() { call_refresh_timer.stop(); }

void gui_calls::call_refresh_tick(void* calls, void*) { static_cast<gui_calls*>(calls)->events.raise(&calls_events::call_screen_due); }

void gui_calls::cancel_outgoing_calls(int reason) {
  if (!find_channel(line_status::calling, line_status::ringback).valid()) return;
  delete_channels(line_status::calling, line_status::ringback, reason);
  if (marks.call_completion_uri_enabled()) events.raise(&calls_events::call_completion_watch_ended);
  events.raise(&calls_events::call_completion_request_dropped);
}

// ---- Calling ----------------------------------------------------------------------

void gui_calls::enter_on_calling() {
  if (!find_channel(line_status::calling, line_status::ringback).valid()) machine_.goto_best_state(false);
}

void gui_calls::leave_calling() {
  if (muted_by_early_media) {
    muted = 0;
    muted_by_early_media = false;
    audio_.play_call_progress_tone(0);
  }
}

// ---- Ringing ----------------------------------------------------------------------

void gui_calls::ringer_animation_tick(void* calls, void*) {
  static_cast<gui_calls*>(calls)->display_.draw_ringer_animation();
}

void gui_calls::enter_on_ringing() {
  ticker_restart = true;
  start_ring_timer();
  channel_iterator ringing = find_channel(line_status::ringing);
  if (ringing.valid()) {
    call_ticker = remote_contact_text(*ringing) + " ";
    TIMEOUT_START(ringer_animation_timer, kRingerAnimationMs, ringer_animation_tick, -1, this, nullptr);
  }
  if (settings_.setting_bool(sid::ringer_animation, -1)) display_.ringer_frame = 0;
  display_.set_display_light(gui_display::blinking);
}

void gui_calls::leave_ringing() {
  ringer_source.custom_melody = WebUri();
  ring_timer.stop();
  ringer_timer.stop();
  ringer_animation_timer.stop();
}

// ---- Connected and Holding ---------------------------------------------------------

void gui_calls::enter_on_connected() {
  if (count_channels(line_status::connected, false) > 1) {
    events.raise(&calls_events::conference_started);
    return;
  }
  connected_call = find_channel(line_status::connected);
  if (!connected_call.valid()) connected_call = find_channel(line_status::on_hold);
  audio_.play_call_progress_tone(0);
  // The watched party answered: its call-completion watch is done.
  if (connected_call.valid() && !marks.cc_subscription_id.empty() &&
      gui_text::uri_user_or_host(gui_text::sip_uri_of(connected_call->remote))
          .equals(gui_text::uri_user_or_host(gui_text::sip_uri_of(marks.cc_remote))))
    events.raise(&calls_events::call_completion_watch_ended);
  if (connected_call.valid()) call_ticker = remote_contact_text(*connected_call);
  if (!connected_call.valid() && !events.ask(&calls_events::multicast_active, false)) {
    machine_.goto_best_state(false);
    return;
  }
  edit_.edit_buffer.clear();
  start_call_refresh();
}

void gui_calls::leave_connected() {
  call_details_shown = false;
  edit_.edit_buffer.clear();
  call_refresh_timer.stop();
}

void gui_calls::enter_on_holding() {
  held_count_at_entry = count_channels(line_status::holding, false);
  ringing_count_at_entry = count_channels(line_status::ringing, false);
  channel_iterator last_held;
  bool current_held = false;
  for (channel_iterator it = channels.begin(); it.valid(); ++it) {
    if (it->call_state != line_status::holding) continue;
    last_held = it;
    if (holding_call.valid() && it == holding_call) current_held = true;
  }
  if (!current_held) holding_call = last_held;
  if (!last_held.valid()) {
    machine_.goto_best_state(true);
    return;
  }
  edit_.edit_buffer.clear();
  events.raise(&calls_events::dial_text_cleared);
  start_call_refresh();
}
