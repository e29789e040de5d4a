#pragma once
// The display's events and questions that no single component above it
// answers: the typed digits it drops are the text entry's, the audio
// device is the audio's (both share the display's layer), and the
// minibrowser's screen is the browser this GUI builds on first use.

#include "gui/display/display_events.h"

class gui_object;

class gui_display_wiring final : public display_events {
 public:
  // Subscribed to the display of `gui`, which outlives it.
  explicit gui_display_wiring(gui_object& gui);
  gui_display_wiring(const gui_display_wiring&) = delete;
  gui_display_wiring& operator=(const gui_display_wiring&) = delete;

  void typed_text_dropped() override;
  void audio_device(int& device, bool& speaker_forced) override;
  void minibrowser_owns_screen(bool& owns) override;

 private:
  gui_object& gui_;
  display_events_registration registration_;
};
