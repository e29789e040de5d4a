// The display's events and questions answered on this GUI.

#include "gui/gui_display_wiring.h"

#include "gui/gui.h"

gui_display_wiring::gui_display_wiring(gui_object& gui)
    : gui_(gui), registration_(gui.display_component().events, *this) {}

void gui_display_wiring::typed_text_dropped() { gui_.edit_component().edit_buffer.clear(); }

void gui_display_wiring::audio_device(int& device, bool& speaker_forced) {
  device = gui_.audio_component().audio_device;
  speaker_forced = gui_.audio_component().speaker_forced != 0;
}

void gui_display_wiring::minibrowser_owns_screen(bool& owns) { owns = gui_.minibrowser_owns_screen(); }
