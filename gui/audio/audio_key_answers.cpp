// The audio's answers to the key actions.

#include "gui/audio/audio_key_answers.h"

#include "gui/audio/audio.h"

// Forwards the key actions' questions and commands straight to gui_audio and keeps no state of its
// own, so an answer reflects the audio at that moment. Integer flags become booleans on the way
// out, and set_dual_audio stores 1 or 0; because set_audio_device clears that flag, dual audio
// must be set after the device.
bool audio_key_answers::dual_audio() { return audio_.speaker_forced != 0; }
void audio_key_answers::set_dual_audio(bool on) { audio_.speaker_forced = on ? 1 : 0; }
int audio_key_answers::audio_device() { return audio_.audio_device; }
bool audio_key_answers::mcpa_active() { return audio_.mcpa_active != 0; }
bool audio_key_answers::headset_inactive() { return audio_.headset_inactive(); }
void audio_key_answers::set_headset_inactive(bool inactive) { audio_.set_headset_inactive(inactive); }
bool audio_key_answers::audio_in_use() { return audio_.audio_in_use(); }
void audio_key_answers::toggle_headset() { audio_.toggle_headset(); }
void audio_key_answers::toggle_speaker() { audio_.toggle_speaker(); }
void audio_key_answers::set_audio_device(int device) { audio_.set_audio_device(device); }
void audio_key_answers::set_speaker_dest(int route) { audio_.set_speaker_dest(route); }
void audio_key_answers::route_to_earpiece(bool dual) { audio_.route_to_earpiece(dual); }
// The argument 0 is the one set_audio_device passes after a device change.
void audio_key_answers::replay_call_tone() { audio_.play_call_progress_tone(0); }
