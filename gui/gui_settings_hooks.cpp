// Settings hooks of the GUI: the identity and dial-plan hooks forward to
// the identities (gui/identities/settings_hooks.cpp). How remote parties
// are shown is gui_screens' (gui/screens/party_display.cpp).

#include "gui/gui_object.h"

void gui_object::on_identity_settings_changed(int line) { identities_.on_identity_settings_changed(line); }
void gui_object::set_identity_dialplan(int setting_id, int identity, const str& value) {
  identities_.set_identity_dialplan(setting_id, identity, value);
}
void gui_object::init_regex_dialplan() { identities_.init_regex_dialplan(); }
void gui_object::switch_identity(int previous) { identities_.switch_identity(previous); }

int gui_object::ignore_login_result(const void*, const void*, int value) { return value; }
