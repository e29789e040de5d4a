// The answers to action URLs.

#include "gui/action_url_answers.h"

#include "gui/gui_minibrowser.h"
#include "gui/gui.h"

void action_url_answers::action_url_answered(const WebUri& uri, const str& tag, int status, const str& body) {
  gui_.mb_component().browser.MbOnActionUrl(uri, tag, status, body);
}
