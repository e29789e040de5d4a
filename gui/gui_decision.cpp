// A question with up to three answers (yes, no, abort).

#include "core/log.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui_object.h"

// The question is the minibrowser's decision screen (xml/gui/decision.xml);
// its answer comes back as the action's fragment command.
void gui_object::show_decision(const str& title, const str& text, bool yes, bool no, bool abort,
                               const str& action) {
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "decision question %s\n", action.c_str());
  mb_component().browser.show_decision(title, text, yes, no, abort, action);
}
