// The DTMF steps the state machine asks of the audio.

#include "gui/audio/audio.h"

void gui_audio::machine_answers::local_dtmf_due() { audio_.update_local_dtmf(); }
void gui_audio::machine_answers::dtmf_settings_due(bool on) { audio_.send_dtmf_settings(on); }
