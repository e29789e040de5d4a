// The calls' answers to the display: the connected call's recording, the
// call-completion offer and the number of calls.

#include "gui/calls/calls.h"
#include "gui/display/display.h"

calls_display_answers::calls_display_answers(gui_calls& calls, gui_display& display)
    : calls_(calls), registration_(display.events, *this) {}

void calls_display_answers::connected_call_recording(bool& found, int& recording) {
  gui_calls::channel_iterator talking = calls_.find_channel(line_status::connected);
  if (!talking.valid()) return;
  found = true;
  recording = talking->recording;
}

void calls_display_answers::call_completion_offered(bool& offered) {
  offered = calls_.marks.cc_available != 0 && calls_.marks.cc_disabled == 0;
}

void calls_display_answers::call_count(int& count) { count = calls_.channels.count(); }
