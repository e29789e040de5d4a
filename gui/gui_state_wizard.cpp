// The Wizard state: the first-time setup wizard (language, network, time
// zone, country, then the logon page and the account), and the single
// pages the settings menu opens (11 to 18). Page numbers live in
// wizard_step; which page is needed, the step between pages, the keys and
// the wizard's timers are gui_screens' (gui/screens/wizard.cpp,
// gui/screens/wizard_keys.cpp). The pages are drawn here.

#include "gui/gui_object.h"
#include "phone/device/canvas.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

// Soft-key ids.
constexpr int kNone = 0, kOk = 1, kCancel = 2, kLeft = 3, kRight = 4, kClear = 7, kBack = 8, kAll = 71, kReduced = 72,
              kJump = 73, kAbort = 75;

constexpr int kDhcpText = 133;
constexpr int kLogonText = 146;

bool is_address_page(int page) { return gui_screens::wizard_address_page(page); }
bool is_list_page(int page) { return gui_screens::wizard_list_page(page); }
bool is_zone_page(int page) { return gui_screens::wizard_zone_page(page); }
bool from_settings(int page) { return page >= 11; }

int address_title(int page) {
  static const int kTitles[] = {134, 137, 138, 139};
  return kTitles[(page >= 15 ? page - 15 : page - 2) % 4];
}

}  // namespace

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

// ---- State handlers ------------------------------------------------------------

void gui_object::user_input_on_wizard() {}

void gui_object::display_on_wizard(bool) {
  int page = wizard_step;
  bool settings_page = from_settings(page);
  if (page == 1 || page == 14) {
    const int keys[4] = {settings_page ? kAbort : kNone, kNone, kCancel, kOk};
    draw_text_page(false, str(), get_text(kDhcpText), keys);
  } else if (is_address_page(page)) {
    const int first_time[4] = {kLeft, kRight, kBack, kClear};
    const int settings_keys[4] = {kAbort, kNone, kBack, kClear};
    draw_edit_screen(get_text(address_title(page)), edit_buffer, edit_cursor,
                     settings_page ? settings_keys : first_time);
  } else if (is_list_page(page)) {
    if (is_zone_page(page))
      set_softkeys(list<int>{kJump, zone_list_reduced ? kAll : kReduced}, true);
    else
      set_softkeys(list<int>(), true);
    selection_list.draw();
    return;  // the list flushes
  } else if (page == 10) {
    if (logon_wizard_enabled == 0) return;
    logon_page_shown = true;
    canvas.Clear();
    draw_welcome_image();
    draw_wrapped_text(60, 15, 68, 64, get_text(kLogonText), 9);
  } else {
    return;
  }
  canvas.Flush(*this, true);
}
