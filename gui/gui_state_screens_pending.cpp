// Handlers of the screens whose bodies come with those screens, and what
// the state machine asks of them.

#include "core/pending.h"
#include "gui/gui_object.h"

bool gui_object::key_on_addressbook(const str& key) {
  if (key.equals(str("TKEY_TB_SORT"))) {
    open_tbook_sort_choice();
    return false;
  }
  PENDING("gui_object::key_on_addressbook");
  return false;
}
void gui_object::user_input_on_addressbook() { PENDING("gui_object::user_input_on_addressbook"); }
void gui_object::leave_on_addressbook() { PENDING("gui_object::leave_on_addressbook"); }
void gui_object::enter_on_addressbook() {
  tbook_sort_changed();
  PENDING("gui_object::enter_on_addressbook");
}
void gui_object::display_on_addressbook(bool) { PENDING("gui_object::display_on_addressbook"); }
// Until the key actions are built, the audio keys switch the device during
// a call, hanging up ends number entry and two key actions open their
// screens.
bool gui_object::unhandled_key(const str& key) {
  PENDING("KeyHandler::Execute");
  if (handle_audio_key(key)) return true;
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
