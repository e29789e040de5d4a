// The keyboard lock's PIN store and the lock timer.

#include "gui/keys/keys.h"

gui_keys::gui_keys(gui_keys_host& host) : host_(host) {}
