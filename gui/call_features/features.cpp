// The call features' timers and flags.

#include "gui/call_features/call_features.h"

gui_call_features::gui_call_features(gui_call_features_host& host) : host_(host) {}
