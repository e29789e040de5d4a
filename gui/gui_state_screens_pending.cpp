// Handlers of the screens whose bodies come with those screens, and what
// the state machine asks of them.

#include "core/pending.h"
#include "gui/gui_object.h"

// Until the key actions are built, the audio keys switch the device during
// a call, hanging up ends number entry and two key actions open their
// screens.
bool gui_object::unhandled_key(const str& key) {
  PENDING("KeyHandler::Execute");
  if (handle_audio_key(key)) return true;
  // The key actions that open the phone book and its favourites.
  if (key == "F_ADR_BOOK" || key == "PHONE_BOOK" || key == "F_FAVORITES" || key == "TKEY_IDLE_FAVORITES") {
    open_addressbook(key == "F_ADR_BOOK" || key == "PHONE_BOOK" ? 0 : 1);
    return true;
  }
  // The key actions that open the status and presence screens.
  if (key == "F_STATUS" || key == "F_PRESENCE") {
    goto_state(key == "F_STATUS" ? gui_state::status_messages : gui_state::change_presence);
    return true;
  }
  if (message_key(key)) return true;
  if (key != "ONHOOK" || !find_channel(line_status::offhook).valid()) return false;
  edit_buffer.clear();
  dial_text.clear();
  delete_channels(line_status::offhook, 3);
  goto_best_state(true);
  return true;
}
