// The screens' part in the audio's events: the headset toggled on idle
// shows the message indication again; a ringer's preview opens the
// Ringtone screen, and its end leaves it as CANCEL does.

#include "gui/screens/screens.h"

gui_screens::audio_answers::audio_answers(gui_screens& screens, gui_audio& audio)
    : screens_(screens), registration_(audio.events, *this) {}

void gui_screens::audio_answers::headset_toggled_when_idle() { screens_.mwi_indication(); }

void gui_screens::audio_answers::ringer_preview_started() {
  screens_.ringtone_preview = 0;
  screens_.machine_.goto_state(gui_state::ringtone);
}

void gui_screens::audio_answers::ringer_preview_ended() { screens_.machine_.on_key("CANCEL"); }
