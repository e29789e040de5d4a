// The GUI's audio: the host gui_audio works through, and the audio members
// of gui_object, which forward to the component.

#include "gui/gui_audio.h"

#include "gui/gui_object.h"

namespace {

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

// ---- The host ----------------------------------------------------------------

bool gui_audio_adapter::has_calls() { return !gui_.channels.empty(); }
int gui_audio_adapter::ringing_calls() { return gui_.count_channels(line_status::ringing, false); }

bool gui_audio_adapter::ringing_call(audio_ringing_call& call) {
  gui_object::channel_iterator channel = gui_.find_channel(line_status::ringing);
  if (!channel.valid()) return false;
  call.identity = channel->identity;
  call.ring_delay_started = channel->ring_delay_started != 0;
  call.remote = channel->remote;
  call.ring_class = channel->get_diversion(0x1ff);
  return true;
}

void gui_audio_adapter::mark_ring_delay_started() {
  gui_object::channel_iterator channel = gui_.find_channel(line_status::ringing);
  if (channel.valid()) channel->ring_delay_started = 1;
}

bool gui_audio_adapter::talking_call(audio_talking_call& call) {
  gui_object::channel_iterator channel = gui_.find_channel(line_status::connected, line_status::on_hold);
  if (!channel.valid()) return false;
  call.identity = channel->identity;
  call.failure_kind = channel->failure_kind;
  call.on_hold = channel->call_state == line_status::on_hold;
  return true;
}

bool gui_audio_adapter::handset_off_hook() { return gui_.handset_off_hook != 0; }
int gui_audio_adapter::muted() { return gui_.muted; }

str gui_audio_adapter::alert_info_uri() { return gui_.alert_info_uri; }
str gui_audio_adapter::alert_info_param() { return gui_.alert_info_param; }
WebUri gui_audio_adapter::ringer_source_melody() { return gui_.ringer_source.custom_melody; }

bool gui_audio_adapter::phone_book_caller(const str& remote, str& group, str& category) {
  if (gui_.phonebook_component().tbook_entries.empty()) return false;
  list<tbook_entry>::iterator entry = gui_.tbook_find_by_number(gui_object::uri_user_or_host(remote), false);
  if (!entry.valid()) return false;
  group = gui_.tbook_get_attribute(*entry, 9, true);
  category = gui_.tbook_get_attribute(*entry, 4, false);
  return true;
}

void gui_audio_adapter::set_ringer_source_melody(const WebUri& uri) { gui_.ringer_source.custom_melody = uri; }
timeout& gui_audio_adapter::ring_timer() { return gui_.ring_timer; }

// ---- The events --------------------------------------------------------------

void gui_audio_reactions::headset_key(const str& key) { gui_.OnKey(key, true); }
void gui_audio_reactions::headset_toggled_when_idle() { gui_.mwi_indication(); }
void gui_audio_reactions::ringer_preview_started() {
  gui_.ringtone_preview = 0;
  gui_.goto_state(gui_state::ringtone);
}
void gui_audio_reactions::ringer_preview_ended() { gui_.on_key("CANCEL"); }

// ---- Devices and routes --------------------------------------------------------

bool gui_object::headset_preferred() { return audio_.headset_preferred(); }
void gui_object::set_audio_device(int device) { audio_.set_audio_device(device); }
void gui_object::select_default_audio_device() { audio_.select_default_audio_device(); }
void gui_object::set_intercom_audio_device(bool intercom) { audio_.set_intercom_audio_device(intercom); }
void gui_object::toggle_speaker() { audio_.toggle_speaker(); }
void gui_object::toggle_headset() { audio_.toggle_headset(); }
void gui_object::route_to_earpiece(bool dual) { audio_.route_to_earpiece(dual); }
void gui_object::route_tone_audio(bool loudspeaker, bool dual) { audio_.route_tone_audio(loudspeaker, dual); }
void gui_object::route_ringer_audio(bool loudspeaker, bool dual) { audio_.route_ringer_audio(loudspeaker, dual); }
void gui_object::set_speaker_dest(int route) { audio_.set_speaker_dest(route); }
void gui_object::set_speaker_volume(int level) { audio_.set_speaker_volume(level); }
void gui_object::set_mic_gain(int level) { audio_.set_mic_gain(level); }
void gui_object::set_speaker_mixer(int source) { audio_.set_speaker_mixer(source); }
bool gui_object::audio_in_use() { return audio_.audio_in_use(); }
bool gui_object::handle_audio_key(const str& key) { return audio_.handle_audio_key(key); }

// ---- Tone synthesizer ------------------------------------------------------------

void gui_object::set_synth_mode(int mode, int audio, bool force) { audio_.set_synth_mode(mode, audio, force); }
void gui_object::play_call_progress_tone(int which) { audio_.play_call_progress_tone(which); }
void gui_object::play_synth(const str& script) { audio_.play_synth(script); }
void gui_object::play_knocking_tone(const str& text) { audio_.play_knocking_tone(text); }
str gui_object::knocking_tone_setting(sid::setting_name id) { return audio_.knocking_tone_setting(id); }
void gui_object::stutter_timeout(void* gui, void*) { gui_audio::stutter_timeout(&self(gui)->audio_, nullptr); }
void gui_object::mwi_beep_timeout(void* gui, void*) { gui_audio::mwi_beep_timeout(&self(gui)->audio_, nullptr); }
void gui_object::mwi_reminder_timeout(void* gui, void*) {
  gui_audio::mwi_reminder_timeout(&self(gui)->audio_, nullptr);
}
void gui_object::delayed_knocking_tone(void* gui, void*) {
  gui_audio::delayed_knocking_tone(&self(gui)->audio_, nullptr);
}

// ---- Ringers -----------------------------------------------------------------------

str gui_object::ringer_name(int index) { return audio_.ringer_name(index); }
int gui_object::ringer_text_item(int index) { return audio_.ringer_text_item(index); }
str gui_object::ringer_melody(int index) { return audio_.ringer_melody(index); }
str gui_object::bellcore_name(int index) { return gui_audio::bellcore_name(index); }
str gui_object::bellcore_melody(int index) { return gui_audio::bellcore_melody(index); }
void gui_object::play_ringer() { audio_.play_ringer(); }
bool gui_object::play_ringer_by_name(const str& name) { return audio_.play_ringer_by_name(name); }
void gui_object::play_bellcore_melody(const str& name) { audio_.play_bellcore_melody(name); }
void gui_object::play_custom_melody(const WebUri& uri, const WebUri& alternative, int fallback_ms) {
  audio_.play_custom_melody(uri, alternative, fallback_ms);
}
bool gui_object::is_internal_ringer_text(const str& text) { return audio_.is_internal_ringer_text(text); }
str gui_object::internal_ringer_file(const str& text) { return audio_.internal_ringer_file(text); }
str gui_object::cached_melody() { return audio_.cached_melody(); }
str gui_object::extract_wav_samples(const str& data) { return gui_audio::extract_wav_samples(data); }
void gui_object::store_ringer_file(const str& data) { audio_.store_ringer_file(data); }
bool gui_object::melody_host_trusted(const WebUri& uri) { return audio_.melody_host_trusted(uri); }
void gui_object::custom_melody_received(const WebUri& uri, int status, const str& body) {
  audio_.custom_melody_received(uri, status, body);
}
void gui_object::custom_melody_timeout(void* gui, void*) {
  gui_audio::custom_melody_timeout(&self(gui)->audio_, nullptr);
}
void gui_object::ring_delay_timeout(void* gui, void*) { gui_audio::ring_delay_timeout(&self(gui)->audio_, nullptr); }

// ---- Wireless headset --------------------------------------------------------------

void gui_object::send_wireless_headset(const str& value) { audio_.send_wireless_headset(value); }
void gui_object::OnWirelessMessage(const str& value, int) { audio_.OnWirelessMessage(value, is_dialing()); }
void gui_object::headset_reoffhook(void* gui, void*) { gui_audio::headset_reoffhook(&self(gui)->audio_, nullptr); }
void gui_object::HeadsetRinging(void* gui, void*) { gui_audio::HeadsetRinging(&self(gui)->audio_, nullptr); }

// ---- Tone schemes ------------------------------------------------------------------

int gui_object::tone_scheme_row(const str& key) { return gui_audio::tone_scheme_row(key); }
int gui_object::tone_scheme_count() { return gui_audio::tone_scheme_count(); }
const char* gui_object::tone_scheme_key(int row) { return gui_audio::tone_scheme_key(row); }
const char* gui_object::tone_scheme_script(int row, int which) { return gui_audio::tone_scheme_script(row, which); }
int gui_object::tone_scheme_country_text(int row) { return gui_audio::tone_scheme_country_text(row); }
int gui_object::tone_scheme_ring_cycle_ms(int row) { return gui_audio::tone_scheme_ring_cycle_ms(row); }
int gui_object::tone_scheme_local_dtmf_flag(int row) { return gui_audio::tone_scheme_local_dtmf_flag(row); }
void gui_object::apply_tone_scheme(const str& value) { audio_.apply_tone_scheme(value); }
int gui_object::ringback_cycle_ms(const str& tone_scheme) { return audio_.ringback_cycle_ms(tone_scheme); }

void gui_object::send_dtmf_settings(bool on) { audio_.send_dtmf_settings(on); }
void gui_object::update_local_dtmf() { audio_.update_local_dtmf(); }
void gui_object::play_web_ringer(int index, bool by_identity) { audio_.play_web_ringer(index, by_identity); }
