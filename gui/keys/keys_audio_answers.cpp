// The keys' part in the audio's events: a headset key is pressed.

#include "gui/audio/audio.h"
#include "gui/keys/keys.h"

keys_audio_answers::keys_audio_answers(gui_keys& keys, gui_audio& audio)
    : keys_(keys), registration_(audio.events, *this) {}

void keys_audio_answers::headset_key(const str& key) { keys_.on_key(key, true, false); }
