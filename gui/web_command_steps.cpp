// What the web call commands ask of the components beside them.

#include "gui/web_command_steps.h"

#include "gui/gui.h"

void web_command_steps::channel_entry(int type, channel_iterator channel) {
  gui_.calls_component().add_channel_entry(type, channel);
}
// Both iterators pass through unchanged, so the order held first, active second must stay the same
// from the raise to the call features.
void web_command_steps::attended_transfer(channel_iterator held, channel_iterator active) {
  gui_.call_features_component().attended_transfer(held, active);
}
// The pointer leads to the iterator of whoever raised the event, so that iterator must live until
// this call returns.
void web_command_steps::blind_transfer(channel_iterator* channel, const str& target) {
  gui_.call_features_component().blind_transfer_channel(channel, target);
}
void web_command_steps::deflect_call(channel_iterator ringing, const str& target) {
  gui_.call_features_component().deflect_call(ringing, target);
}
void web_command_steps::end_unaccepted_call_completion() { gui_.call_features_component().end_unaccepted_call_completion(); }
// Overwrites `uri`, so the text the caller put there counts only when no subscriber runs.
void web_command_steps::make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite,
                                      str& uri) {
  uri = gui_.dialing_component().make_dial_uri(text, identity, plus, strip_tel, rewrite);
}
// No channel is handed over: what gets accepted depends on what ENTER does at that moment.
void web_command_steps::press_enter() { gui_.keys_component().on_key("ENTER", true, false); }
