// The PIN editor's modes: the PIN that unlocks, the reset by the SIP
// password once the lock is permanent, and the change (old PIN, new PIN,
// the new one again), kept in the text entry's fields. The Edit screen
// that shows them is the host's.

#include "core/log.h"
#include "gui/edit/edit.h"
#include "gui/keys/keys.h"
#include "settings/language.h"

// The minimum length replaces the "#" in the text, or follows the text if it has none: "min. #
// digits" with 4 gives " min. 4 digits". The leading space parts the hint from the title before
// it.
str gui_keys::pin_length_hint() {
  const int n = min_pin_length();
  if (n <= 0) return str();
  const str text = get_text(1168);
  const int hash = text.find('#');
  if (hash < 0) return " " + text + str(n, 0);
  return " " + text.left(hash) + str(n, 0) + text.substr(hash + 1);
}

// The mode is kept in edit_name, where pin_entered reads it back. It must begin with "_PIN_", or
// keyboard_lock_filter_key would block the editor's keys.
void gui_keys::set_pin_editor_mode(const str& mode, const str& title) {
  edit_.edit_title = title;
  edit_.edit_name = mode;
}

void gui_keys::clear_pin_text() {
  edit_.edit_buffer.clear();
  edit_.edit_cursor = 0;
}

bool gui_keys::leave_if_permanently_locked() {
  if (!keyboard_permanently_locked()) return false;
  end_pin_entry(false);
  return true;
}

// Call this after a failed check_pin. True means the lock is now permanent and the editor was
// closed; false leaves it open for another try.
bool gui_keys::pin_refused() {
  if (leave_if_permanently_locked()) return true;
  edit_.show_wrong_password();
  return false;
}

// True ends this entry, while false keeps the editor open for more typing.
bool gui_keys::pin_entered(const str& typed) {
  const str mode = edit_.edit_name;
  if (mode == "_PIN_RESET_") return pin_reset(typed);
  if (mode == "_PIN_UNLOCK_") return pin_unlock(typed);
  return pin_change(typed);
}

bool gui_keys::pin_unlock(const str& typed) {
  clear_pin_text();
  if (!check_pin(typed)) return pin_refused();
  if (setting_bool(sid::keyboard_lock)) {
    log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard unlocked using PIN.\n");
    set_lock_off();
  }
  end_pin_entry(false);
  return true;
}

bool gui_keys::pin_reset(const str& typed) {
  const int line = setting(sid::active_line).to_int(1);
  const str password = setting(aid::user_pass, line >= 1 && line <= kIdentityCount ? line : 1);
  clear_pin_text();
  // An identity without a password cannot reset the PIN. A wrong password does not go through
  // pin_refused, which would close the editor because the lock is already permanent.
  if (typed.empty() || password.empty() || !typed.equals(password, true)) {
    edit_.show_wrong_password();
    return false;
  }
  log_printf(LOG_INFO, LOG_MOD_GUI, "PIN reset.\n");
  // The PIN is emptied first so that start_new_pin_entry asks for a new one and not for the old.
  store_pin(str());
  clear_pin_tries();
  start_new_pin_entry(true);
  return true;
}

bool gui_keys::pin_change(const str& typed) {
  const str mode = edit_.edit_name;
  if (mode == "_PIN_ENTER_OLD_") {
    clear_pin_text();
    if (!check_pin(typed)) return pin_refused();
    set_pin_editor_mode("_PIN_ENTER_NEW_", get_text(1154) + pin_length_hint());
    return false;
  }
  if (mode == "_PIN_ENTER_NEW_") {
    // A PIN that is too short stays in the field so that more digits can be added; an empty one is
    // refused even with no minimum.
    if (typed.empty() || typed.length() < min_pin_length()) return false;
    first_new_pin = typed;
    set_pin_editor_mode("_PIN_REENTER_NEW_", get_text(1155));
    clear_pin_text();
    return false;
  }
  if (mode == "_PIN_REENTER_NEW_") {
    clear_pin_text();
    if (typed.equals(first_new_pin, true)) {
      log_printf(LOG_INFO, LOG_MOD_GUI, "PIN changed.\n");
      store_pin(typed);
      first_new_pin.clear();
      if (new_pin_entry != 0) {
        log_printf(LOG_INFO, LOG_MOD_GUI, "Keyboard unlocked with new PIN.\n");
        set_lock_off();
        new_pin_entry = 0;
      }
      end_pin_entry(false);
      return true;
    }
    // If the two entries differ, both are dropped and the new PIN is asked for from the start.
    first_new_pin.clear();
    set_pin_editor_mode("_PIN_ENTER_NEW_", get_text(1154));
    return false;
  }
  return false;
}

