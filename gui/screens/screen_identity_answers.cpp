// The screens the identities' events change, and the settings sync and
// network-time wait they hold.

#include "gui/screens/screens.h"


// The Edit screen that asked an identity's credentials is done.
void gui_screens::identities_answers::identity_confirmed(int n) {
  // The Edit screen is left when it was asking for this identity; a confirmation of another one
  // must not close what the user is typing.
  if (screens_.edit_.edit_identity == n) screens_.machine_.goto_best_state(true);
}
void gui_screens::identities_answers::redraw(bool now) { screens_.machine_.DisplayState(false, now); }
void gui_screens::identities_answers::best_state_wanted() { screens_.machine_.goto_best_state(false); }
void gui_screens::identities_answers::logon_wizard_wanted() { screens_.start_logon_wizard(); }
void gui_screens::identities_answers::credentials_wanted(int index, const str& realm) {
  screens_.edit_.challenge_user(index, realm);
}

// The flag is held as an int, 1 while a sync is pending and 0 once released.
void gui_screens::identities_answers::settings_sync_held(bool held) {
  screens_.settings_sync_pending = held ? 1 : 0;
}
void gui_screens::identities_answers::settings_reload_wanted() { screens_.settings_reload_requested = 1; }

void gui_screens::identities_answers::ntp_wait_started(int ms) {
  // The screens object travels as the timer's first argument, and ntp_wait_timeout casts it back,
  // so both must keep the same type.
  TIMEOUT_START(screens_.ntp_wait_timer, ms, ntp_wait_timeout, 0, &screens_, nullptr);
}
void gui_screens::identities_answers::ntp_wait_ended() { screens_.ntp_wait_timer.stop(); }
void gui_screens::identities_answers::ntp_server_unreachable(bool unreachable) {
  screens_.ntp_unreachable = unreachable;
}
void gui_screens::ntp_wait_timeout(void* screens, void*) {
  // A static callback has no object of its own; it hands the expiry to the identities, which
  // started the wait.
  static_cast<gui_screens*>(screens)->identities_.ntp_wait_timeout();
}
