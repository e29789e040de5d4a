// The Registrations state: the account of one identity edited in two
// prompts of the Edit state, its user name and then its registrar. Each
// drawing runs one step and leaves the state again.

#include "gui/screens/screens.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

constexpr int kUserNameTitle = 166;
constexpr int kRegistrarTitle = 167;
constexpr int kTextWithInputMode = 4;

}  // namespace

void gui_screens::leave_registrations() { inactivity_timer.stop(); }

void gui_screens::display_registrations() {
  int n = selected_identity + 1;
  selection_list_.clear();
  screen_edit prompt;
  prompt.kind = kTextWithInputMode;
  if (account_edit_step == 0) {
    prompt.text = setting(aid::user_name, n);
    prompt.title = get_text(kUserNameTitle);
    prompt.name = settings_.element_name(aid::user_name, n);
    account_edit_step = 1;
    prompt.return_state = machine_.state;
    open_editor(prompt);
  } else if (account_edit_step == 1) {
    prompt.title = get_text(kRegistrarTitle);
    prompt.name = settings_.element_name(aid::user_host, n);
    prompt.text = setting(aid::user_host, n);
    if (prompt.text.empty()) {
      str proxy = setting(sid::sip_proxy);
      prompt.text = proxy.empty() ? setting(sid::dns_domain) : proxy;
    }
    prompt.return_state = gui_state::idle;
    account_edit_step = 0;
    open_editor(prompt);
  } else {
    machine_.goto_state(gui_state::idle);
  }
}
