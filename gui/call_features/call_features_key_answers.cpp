// The call features' answers to the key actions.

#include "gui/call_features/call_features_key_answers.h"

#include "gui/call_features/call_features.h"

void features_key_answers::toggle_dnd_all() { features_.toggle_dnd(-1); }

// The two paths are exclusive: a short cancel whose result is false does not go on to end or hold
// the conference, because that result is dropped here.
void features_key_answers::conference_cancel(const str& key, bool short_cancel) {
  if (short_cancel) (void)features_.cancel_in_conference(key);
  else features_.end_or_hold_conference(key);
}

void features_key_answers::clear_conference_flag() { features_.clear_conference_flag(); }
bool features_key_answers::start_conference() { return features_.start_conference(); }

// The phone keeps no preset transfer target: the user picks or dials it.
str features_key_answers::preset_transfer_target() { return str(); }
// Nothing to clear, since preset_transfer_target() returns an empty string on each call.
void features_key_answers::clear_preset_transfer_target() {}

void features_key_answers::blind_transfer(int id, const str& target) {
  // The lookup result needs a named local because blind_transfer_channel() takes a pointer to the
  // iterator; that pointer is good only until this method returns.
  gui_calls::channel_iterator c = calls_.find_channel_by_id(id);
  (void)features_.blind_transfer_channel(&c, target);
}

void features_key_answers::set_safe_transfer(int id) { features_.mark_safe_transfer(id); }

// Both ids become channels before the transfer starts, and the held call goes first; swapping them
// would still compile, as both are plain ints.
void features_key_answers::attended_transfer(int held, int id) {
  features_.attended_transfer(calls_.find_channel_by_id(held), calls_.find_channel_by_id(id));
}

void features_key_answers::deflect_call(int id, const str& target) {
  features_.deflect_call(calls_.find_channel_by_id(id), target);
}

void features_key_answers::cmc_for_active_call() { features_.cmc_for_active_call(false); }
// The id is ignored: cmc_key_action() is given no channel.
void features_key_answers::start_cmc_entry(int) { (void)features_.cmc_key_action(); }
