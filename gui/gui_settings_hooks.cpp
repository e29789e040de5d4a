// Settings hooks of the GUI: the identity and dial-plan hooks forward to
// the identities (gui/identities/settings_hooks.cpp). How remote parties
// are shown is gui_screens' (gui/screens/party_display.cpp).

#include "gui/gui.h"

int gui_object::ignore_login_result(const void*, const void*, int value) { return value; }
