// What the identities tell the dialling of the completion server.

#include "gui/dialing/dialing.h"

// Its configuration came: a request for the shown number goes out at once.
void gui_dialing::identities_answers::completion_server_configured(const str& text) {
  dialing_.proxy_text = text;
  TIMEOUT_START(dialing_.url_guess_timer, 0, gui_dialing::completion_request_timeout, 0, &dialing_, nullptr);
}
void gui_dialing::identities_answers::completion_answered() { dialing_.guess_request_pending = false; }
void gui_dialing::identities_answers::dial_text_replaced(const str& text) { dialing_.dial_text = text; }
