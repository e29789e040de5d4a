// The Registrations state: the account of one identity edited in two
// prompts of the Edit state, its user name and then its registrar. Each
// drawing runs one step and leaves the state again.

#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kInactivityMs = 60000;
constexpr int kUserNameTitle = 166;
constexpr int kRegistrarTitle = 167;
constexpr int kTextWithInputMode = 4;

}  // namespace

void gui_object::enter_on_registrations() {
  TIMEOUT_START(inactivity_timer, kInactivityMs, inactivity_timeout, 0, this, nullptr);
}

void gui_object::user_input_on_registrations() {
  TIMEOUT_START(inactivity_timer, kInactivityMs, inactivity_timeout, 0, this, nullptr);
}

void gui_object::leave_registrations() { inactivity_timer.stop(); }

bool gui_object::key_on_registrations(const str&) { return false; }

void gui_object::display_on_registrations(bool) {
  int n = selected_identity + 1;
  selection_list.clear();
  if (account_edit_step == 0) {
    edit_buffer = setting(aid::user_name, n);
    edit_title = get_text(kUserNameTitle);
    edit_name = setting_element_name(aid::user_name, n);
    account_edit_step = 1;
    edit_choice = kTextWithInputMode;
    edit_cursor = edit_buffer.length();
    edit_return_state = state;
    goto_state(gui_state::edit);
  } else if (account_edit_step == 1) {
    edit_title = get_text(kRegistrarTitle);
    edit_name = setting_element_name(aid::user_host, n);
    edit_buffer = setting(aid::user_host, n);
    if (edit_buffer.empty()) {
      str proxy = setting(sid::sip_proxy);
      edit_buffer = proxy.empty() ? setting(sid::dns_domain) : proxy;
    }
    edit_return_state = gui_state::idle;
    account_edit_step = 0;
    edit_choice = kTextWithInputMode;
    edit_cursor = edit_buffer.length();
    goto_state(gui_state::edit);
  } else {
    goto_state(gui_state::idle);
  }
}
