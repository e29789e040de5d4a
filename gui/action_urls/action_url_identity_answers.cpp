// The action URLs of the identities' registration events.

#include "gui/action_urls/action_urls.h"

void gui_action_urls::identities_answers::action_url(const str& event, const str& argument) {
  urls_.send_action_url(event, argument, str());
}
