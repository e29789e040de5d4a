// The GUI's call features: what gui_call_features tells and asks, and
// the transfer, park and redirection questions of the lower libraries.

#include "gui/gui_call_features.h"

#include "gui/base/text_forms.h"
#include "gui/call_features/dialog_texts.h"
#include "gui/gui.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

// ---- What the call features tell ---------------------------------------------------

void gui_call_features_listener::action_url(const str& event, const str& call_id) {
  // The call features supply no third text, so the action URL gets an empty one.
  gui_.action_urls_component().send_action_url(event, call_id, str());
}
void gui_call_features_listener::message_shown(const str& title, const str& text, int ms, int flag) {
  gui_.show_message(title, text, ms, flag);
}

// Beginning an entry empties the text but leaves number guessing as it was; clearing the entry
// below also switches guessing off.
void gui_call_features_listener::number_entry_begun() { gui_.dialing_.dial_text.clear(); }
void gui_call_features_listener::number_entry_cleared() {
  gui_.dialing_.dial_text.clear();
  gui_.dialing_.guess_active = 0;
}
// A preset text starts with guessing on or off as the guess_number setting says, so a value left
// by an earlier entry has no effect.
void gui_call_features_listener::transfer_entry_preset(const str& text) {
  gui_.dialing_.guess_active = gui_.setting_bool(sid::guess_number) ? 1 : 0;
  gui_.dialing_.dial_text = text;
  gui_.dialing_.cursor_style = 2;
}
// Resets only the guessing offset; the dial text stays.
void gui_call_features_listener::transfer_entry_cleared() { gui_.dialing_.guess_offset = 0; }

void gui_call_features_listener::other_calls_hold_due(channel_iterator keep) {
  gui_.calls_.hold_other_channels(keep);
}
void gui_call_features_listener::call_retrieve_due(channel_iterator channel, bool hold_others) {
  gui_.calls_.retrieve_channel(channel, hold_others);
}
void gui_call_features_listener::all_calls_hold_due() { gui_.calls_.hold_all_calls(); }
void gui_call_features_listener::media_restart_due(const str& call_id) { gui_.links().sip.restart_media(call_id); }
// The local address is handed on as it came. Unlike gui_call_lists::make_call, nothing here
// replaces an empty one with the usable identity address.
void gui_call_features_listener::dial_due(int kind, const str& number, const str& local_address, const str& tag) {
  gui_.calls_.dial(kind, number, local_address, tag, false);
}

// The listener's methods return nothing, so questions are answered through a reference argument.
// Here handled receives the result of the key's action, and the methods below fill their text,
// uri, shown or channel in the same way.
void gui_call_features_listener::function_key_pressed(const str& key, bool& handled) {
  handled = gui_.fkey_actions_component().handle_fkey(key, true);
}
void gui_call_features_listener::remote_identity_text(const str& party, str& text) {
  text = gui_.phonebook_component().format_remote_identity(party);
}
void gui_call_features_listener::document_shown(bool& shown) { shown = gui_.minibrowser_owns_screen(); }
void gui_call_features_listener::dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite,
                                          str& uri) {
  uri = gui_.dialing_component().make_dial_uri(text, identity, plus, strip_tel, rewrite);
}
// The number is both input and output: it is handed over by reference for the speed dial to be
// applied in place.
void gui_call_features_listener::speed_dial(str& number) { gui_.dialing_component().apply_speed_dial(number); }
void gui_call_features_listener::dial_text(str& text) { text = gui_.dialing_.dial_text; }
// The iterator can come back invalid when no channel could be allocated; if_ring checks for this
// after the same call, and whoever asks here must check too.
void gui_call_features_listener::channel_allocation(int id, bool incoming, int line_key, const str& remote_uri,
                                                    const str& local_uri, int identity, channel_iterator& channel) {
  channel = gui_.calls_.allocate_channel(id, incoming, line_key, remote_uri, local_uri, identity);
}
// The two extra texts go to start_call unchanged, in the places where call_completion_call passes
// an empty text and "hold".
void gui_call_features_listener::call_start(const str& number, const str& local_address, int device,
                                            const str& extra1, const str& extra2, channel_iterator& channel) {
  channel = gui_.calls_.start_call(number, local_address, device, extra1, extra2);
}

// ---- Transfer -------------------------------------------------------------------

bool gui_object::take_private_transfer(const str& call_id) { return features_.take_safe_transfer(call_id.to_int(-1)); }

// ---- Pickup, park and REFER ----------------------------------------------------

bool gui_object::update_parked_call(const str& sip_call_id, const str& remote, const str& target) {
  // The park state is kept by the call features; the GUI just returns their answer.
  return features_.update_parked_call(sip_call_id, remote, target);
}

// ---- DND, forwarding and refusing calls ---------------------------------------------

int gui_object::redirect_timeout_seconds(int identity) { return features_.redirect_timeout_seconds(identity); }
