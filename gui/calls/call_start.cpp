// Small entry points for starting and taking calls: a call started for a
// device, the headset answer, the dial prefix, numbers from web requests,
// call-agent keys triggered from outside the key path, a number entry that
// begins with a typed key and the timer callback that presses CANCEL.

#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/edit/edit.h"
#include "gui/state/state_machine.h"
#include "settings/settings.h"

namespace {

// Starts and takes calls for callers outside the normal key path, mostly by preparing state and
// handing over to start_call, connect_channel or the state machine. Number entry works on the
// shared edit buffer: start_number_entry allocates a channel, puts the typed key in the buffer,
// lets apply_preselection prefix it, then switches the screen. Other components are reached
// through `events`.
constexpr int kAnyAudio = gui_audio::kAudioIgnore;
constexpr int kHeadset = gui_audio::kAudioHeadset;

}  // namespace

gui_calls::channel_iterator gui_calls::start_call_from_device(const str& number, const str& local_address,
                                                              const int* audio_device_choice, const str& kind) {
  const int choice = audio_device_choice != nullptr ? *audio_device_choice : kAnyAudio;
  // The non-empty last argument makes start_call hold the talking calls first.
  return start_call(number, local_address, choice, kind, str("hold"));
}

void gui_calls::connect_channel_on_headset(channel_iterator channel) {
  if (!channel.valid()) return;
  // Without a settings store only the setting is skipped; the call still connects on the headset.
  if (::settings* store = settings_.store()) store->set_value(sid::headset_active, str("on"), true);
  audio_.set_headset_inactive(false);
  audio_.set_audio_device(kHeadset);
  connect_channel(channel);
}

void gui_calls::set_typed_text(const str& text) {
  edit_.edit_buffer = text;
  edit_.edit_cursor = edit_.edit_buffer.length();
}

str gui_calls::typed_char(const str& key) {
  edit_.load_input_mode();
  const text_mode mode = edit_.input_mode;
  return mode != text_mode::digits ? edit_.multitap_char(key, 0, mode == text_mode::upper) : key;
}

bool gui_calls::apply_preselection() {
  const str preselection = settings_.setting(sid::preselection_nr);
  if (preselection.empty()) return false;
  // The cursor moves behind the whole text: prefix "0" before "5" gives "05" with the cursor at 2.
  set_typed_text(preselection + edit_.edit_buffer);
  return true;
}

str gui_calls::strip_key_list(const str& text) {
  const str trimmed = text.trim();
  str out;
  for (int i = 0; i < trimmed.length(); ++i)
    if (trimmed[i] != ' ' && trimmed[i] != '|') out += trimmed[i];
  return out;
}

bool gui_calls::agent_key_action(const str& key) {
  const str name = key;
  return events.ask(&calls_events::agent_key, false, name);
}

bool gui_calls::start_number_entry(const str& key, int identity, bool multitap) {
  channel_iterator channel = allocate_channel(last_channel_id + 1, false, -1, str(), str(), identity);
  if (!channel.valid()) return false;
  // Counted only after success, so a refused allocation uses up no id.
  ++last_channel_id;
  channel->set_call_state(line_status::offhook);
  const str typed = typed_char(key);
  set_typed_text(multitap ? typed : key);
  // Must follow set_typed_text, which replaces the buffer and would wipe the prefix.
  apply_preselection();
  machine_.goto_state(gui_state::edit_number);
  return true;
}

void gui_calls::press_cancel_key(void* calls, void*) {
  // The untyped pointer must be the gui_calls itself, as the cast checks nothing.
  calls_event_list& events = static_cast<gui_calls*>(calls)->events;
  events.raise(&calls_events::key_pressed, str("CANCEL"), true);
  events.raise(&calls_events::key_pressed, str("CANCEL"), false);
}
