// The calls' answers to the key actions.

#include "gui/calls/calls_key_answers.h"

#include "csta/call_control.h"
#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/identities/identities.h"

static_assert(static_cast<int>(CallState::connected) == static_cast<int>(line_status::connected) &&
              static_cast<int>(CallState::ringing) == static_cast<int>(line_status::ringing) &&
              static_cast<int>(CallState::offhook) == static_cast<int>(line_status::offhook) &&
              static_cast<int>(CallState::auto_redial) == static_cast<int>(line_status::auto_redial));

list<key_types::call> calls_key_answers::calls() {
  list<call> out;
  for (gui_calls::channel_iterator c = calls_.channels.begin(); c.valid(); ++c)
    out.push_back(call{c->id, c->call_state, c->direction == call_direction::incoming, c->remote});
  return out;
}

int calls_key_answers::ringing_call() {
  gui_calls::channel_iterator c = calls_.ringing_channel();
  return c.valid() ? c->id : no_call;
}

void calls_key_answers::toggle_mic_mute() {
  calls_.muted = calls_.muted != 0 ? 0 : 1;
  calls_.update_audio_state();
}

void calls_key_answers::toggle_ringer_mute() {
  audio_.ringer_muted = audio_.ringer_muted != 0 ? 0 : 1;
  calls_.update_audio_state();
}

void calls_key_answers::clear_early_media_mute() { calls_.muted_by_early_media = false; }
bool calls_key_answers::transfer_selection() { return calls_.marks.awaiting_transfer_target; }
void calls_key_answers::set_transfer_selection() { calls_.marks.awaiting_transfer_target = true; }
bool calls_key_answers::handset_lifted() { return calls_.handset_off_hook != 0; }
void calls_key_answers::reject_ringing_call() { calls_.reject_ringing_call(); }
void calls_key_answers::connected_cancel() { calls_.end_active_call(); }
void calls_key_answers::hold_all_calls() { calls_.hold_all_calls(); }

void calls_key_answers::hold_call(int id, bool private_hold) {
  (void)calls_.hold_channel(calls_.find_channel_by_id(id), private_hold ? 1 : 0);
}

void calls_key_answers::dial(const str& number, const str& label) {
  calls_.dial(3, number, identities_.usable_identity_address(), label, false);
}

void calls_key_answers::answer_call(int id) { calls_.connect_channel(calls_.find_channel_by_id(id)); }
void calls_key_answers::hold_other_calls() { (void)calls_.hold_other_channels(gui_calls::channel_iterator()); }
bool calls_key_answers::apply_preselection() { return calls_.apply_preselection(); }

bool calls_key_answers::allocate_offhook_call() {
  const int id = ++calls_.last_channel_id;
  gui_calls::channel_iterator c = calls_.allocate_channel(id, false, -1, str(), str(), identities_.current_identity());
  if (!c.valid()) return false;
  c->set_call_state(line_status::offhook);
  return true;
}

void calls_key_answers::clear_calls(const list<unsigned>& ids) { (void)call_control_.clear_connections(ids); }
void calls_key_answers::hold_calls(const list<unsigned>& ids) { (void)call_control_.hold_call(ids, 0); }
void calls_key_answers::transfer_calls(int held, int id) { (void)call_control_.transfer_calls(held, id); }

void calls_key_answers::set_transfer_call(int id) {
  gui_calls::channel_iterator c = calls_.find_channel_by_id(id);
  if (c.valid()) calls_.marks.transfer_source = c;
}

int calls_key_answers::transfer_call() {
  return calls_.marks.transfer_source.valid() ? calls_.marks.transfer_source->id : no_call;
}

int calls_key_answers::holding_selection() { return calls_.holding_call.valid() ? calls_.holding_call->id : no_call; }
