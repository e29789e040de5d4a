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
