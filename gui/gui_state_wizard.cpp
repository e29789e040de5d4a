// The Wizard state's forwarding states written back when the wizard ends.
// Its pages, lists, keys and timers are gui_screens' (gui/screens/).

#include "gui/gui_object.h"
#include "settings/settings.h"

// ---- Forwarding states ------------------------------------------------------------

void gui_object::refresh_forwarding_states() {
  if (store_ == nullptr) return;
  int n = current_identity_number();
  if (n < 1 || !setting_bool(aid::using_server_managed_fwd_all, n))
    store_->set_bool(sid::redirect_allways, setting_bool(sid::redirect_allways));
  else
    store_->set_array_value(aid::server_managed_fwd_all_state, n, redirect_always_active(n) ? "on" : "off");
  if (n < 1 || !setting_bool(aid::using_server_managed_fwd_busy, n))
    store_->set_bool(sid::redirect_on_busy, setting_bool(sid::redirect_on_busy));
  else
    store_->set_array_value(aid::server_managed_fwd_busy_state, n,
                            setting_bool(aid::server_managed_fwd_busy_state, n) ? "on" : "off");
  if (n < 1 || !setting_bool(aid::using_server_managed_fwd_time, n))
    store_->set_bool(sid::redirect_on_timeout, setting_bool(sid::redirect_on_timeout));
  else
    store_->set_array_value(aid::server_managed_fwd_time_state, n,
                            setting_bool(aid::server_managed_fwd_time_state, n) ? "on" : "off");
}

void gui_object::user_input_on_wizard() {}
