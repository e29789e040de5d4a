// The text entry's answers to the state machine: the input mode read
// again, the Edit screen's login or reset and its return state, the
// credentials an identity waits for, and the typed text a fresh number
// entry empties.

#include "gui/base/services.h"
#include "gui/edit/edit.h"
#include "gui/state/screen_stack.h"
#include "settings/settings.h"

void register_edit_answers(gui_screen_stack& stack, gui_edit& e, gui_settings_view& settings) {
  stack.set_entry_answers({
      .load_input_mode = [&e] { e.load_input_mode(); },
      .editing_login_or_reset =
          [&e, &settings] {
            int edited = settings.store() != nullptr ? settings.store()->find_setting(e.edit_name) : -1;
            return edited == sid::admin_mode_login || edited == sid::reset_settings;
          },
      .edit_return_state = [&e] { return e.edit_return_state; },
      .auth_realm = [&settings](int n) { return settings.setting(aid::auth_tmp_realm, n); },
      .prompt_credentials = [&e](gui_state back, int n, const str& realm) { e.prompt_credentials(back, n, realm); },
  });
}

void gui_edit::machine_answers::typed_texts_cleared() { edit_.edit_buffer.clear(); }
