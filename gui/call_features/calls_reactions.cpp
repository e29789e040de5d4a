// What the call features do when the calls tell them of a step: a park
// sent earlier may be done, a refused or ringing call is forwarded, the
// call-completion offer waits or goes, and conferences and transfers
// follow the calls; and what they answer the calls, the machine and the
// keys from their own state.

#include "gui/call_features/call_features.h"

void gui_call_features::calls_reactions::call_changed() { features_.finish_park(); }

void gui_call_features::calls_reactions::offered_call_refused(const str& call_id, const str& reason,
                                                             const str& local_address, int identity) {
  (void)features_.deny_call(call_id, reason, local_address, identity, false);
}

void gui_call_features::calls_reactions::call_rings(list<line_status>::iterator channel) {
  features_.start_ring_timeout(channel);
}

void gui_call_features::calls_reactions::call_completion_offer_waits() { features_.call_completion_wait(); }
void gui_call_features::calls_reactions::call_completion_request_dropped() { features_.call_completion_clear(); }
void gui_call_features::calls_reactions::call_completion_watch_ended() { features_.call_completion_unsubscribe(); }
void gui_call_features::calls_reactions::talking_call_left() { features_.recall_connection(); }

void gui_call_features::calls_reactions::conference_started() {
  features_.conference_active = 1;
  features_.machine_.goto_best_state(false);
}

void gui_call_features::calls_reactions::conference_rejoined() { features_.conference_active = 1; }
void gui_call_features::calls_reactions::conference_left() { features_.clear_conference_flag(); }

void gui_call_features::calls_reactions::transfer_partner_gone(unsigned channel_id) {
  auto it = features_.transfer_held_calls.find(channel_id);
  if (it.valid()) features_.transfer_held_calls.erase(it);
}

void gui_call_features::calls_reactions::pending_conference_done() { features_.finish_pending_conference(); }

void gui_call_features::calls_reactions::incoming_call_denied(const str& call_id, const str& local_address,
                                                             int identity, bool decline) {
  (void)features_.deny_call(call_id, "user-busy", local_address, identity, decline);
}

void gui_call_features::calls_reactions::multicast_active(bool& active) { active = features_.multicast_active != 0; }
void gui_call_features::calls_reactions::monitor_screen_due(bool& due) { due = features_.should_goto_monitor_state(); }
void gui_call_features::calls_reactions::transfer_key(bool& handled) { handled = features_.transfer_key_action(); }
void gui_call_features::calls_reactions::cmc_key(bool& handled) { handled = features_.cmc_key_action(); }
void gui_call_features::calls_reactions::conference_key(bool& handled) { handled = features_.conference_key_action(); }
void gui_call_features::calls_reactions::transfer_call(const str& a, const str& b, bool a_is_channel,
                                                       bool b_is_channel, int& result) {
  result = features_.InterfaceTransfer(a, b, a_is_channel, b_is_channel);
}

// ---- What the machine and the keys ask ------------------------------------------

void gui_call_features::machine_answers::multicast_active(bool& active) { active = features_.multicast_active != 0; }
void gui_call_features::machine_answers::conference_active(bool& active) {
  active = features_.conference_active != 0;
}
void gui_call_features::machine_answers::cc_remote_state(str& state) { state = features_.cc_remote_state; }

void gui_call_features::keys_answers::conference_mode_set(int mode) { features_.conference_mode = mode; }
void gui_call_features::keys_answers::multicast_port(const str& name, int& port) {
  port = features_.find_multicast_port(name);
}
void gui_call_features::keys_answers::conference_mode(int& mode) { mode = features_.conference_mode; }
void gui_call_features::keys_answers::dnd_toggle_requested(int identity) { features_.toggle_dnd(identity); }
void gui_call_features::keys_answers::code_entry_for_active_call(bool end) { features_.cmc_for_active_call(end); }
void gui_call_features::keys_answers::call_muted(bool& muted) { muted = features_.mute_state(); }
void gui_call_features::keys_answers::dialog_list(list<str>& items, list<str>& values) {
  features_.build_dialog_list(items, values);
}
