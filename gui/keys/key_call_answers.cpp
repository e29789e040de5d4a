// What the calls tell the keys and ask of their records.

#include "device/media_interface.h"
#include "gui/keys/keys.h"

void gui_keys::calls_answers::park_ended() { keys_.ignore_park_key = 0; }
void gui_keys::calls_answers::context_keys_due(const line_status& channel) { keys_.set_context_key_labels(channel); }
// Passing false for keypad skips the bounce and crossed-key filter; the keyboard lock and the hold
// timers still apply.
void gui_keys::calls_answers::key_pressed(const str& key, bool down) { keys_.on_key(key, down, false); }
// Plays the tone that key_tone_and_dtmf put off while the synth mode was 0. A release that came
// first has emptied the pending key, and then nothing sounds.
void gui_keys::calls_answers::waiting_key_tone_due() {
  if (keys_.pending_dtmf_key.empty()) return;
  keys_.services_.media.DtmfKey(true, keys_.pending_dtmf_key[0]);
  // Must be emptied once the tone runs: the release sends DtmfKey(false) just when no key is
  // pending.
  keys_.pending_dtmf_key.clear();
}

void gui_keys::calls_answers::shared_line(int identity, bool& shared) { shared = keys_.is_shared_line(identity); }
void gui_keys::calls_answers::function_key_count(int& count) { count = gui_keys::kFkeys; }
void gui_keys::calls_answers::fkey_identity_text(int key, str& text) { text = keys_.fkey_identity_text(key); }
void gui_keys::calls_answers::line_key_dialog_state(int key, monitor_state& state) {
  state = keys_.key_dialog_states[key].state;
}
void gui_keys::calls_answers::find_line_key(const str& remote_uri, const str& local_uri, int& key) {
  key = keys_.find_line_key(remote_uri, local_uri);
}
void gui_keys::calls_answers::call_from_fkey(bool& from_fkey) { from_fkey = keys_.call_from_fkey != 0; }
void gui_keys::calls_answers::agent_key(const str& name, bool& handled) { handled = keys_.handle_agent_key(name); }
