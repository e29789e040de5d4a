// The calls' part in the text entry's events: an editor left unused until
// its idle time ran out clears the closed calls.

#include "gui/calls/calls.h"
#include "gui/edit/edit.h"

namespace {
constexpr int kReasonByPhone = 3;
}

calls_edit_answers::calls_edit_answers(gui_calls& calls, gui_edit& edit)
    : calls_(calls), registration_(edit.events, *this) {}

void calls_edit_answers::left_unused() {
  calls_.delete_channels(line_status::closed, line_status::closed, kReasonByPhone);
}
