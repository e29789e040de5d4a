// The Wizard state: the first-time setup wizard (language, network, time
// zone, country, then the logon page and the account), and the single
// pages the settings menu opens (11 to 18). Page numbers live in
// wizard_step; which page is needed, the step between pages and the
// wizard's timers are gui_screens' (gui/screens/wizard.cpp).

#include "core/ip.h"
#include "core/log.h"
#include "gui/gui_object.h"
#include "gui/time_zones.h"
#include "phone/device/canvas.h"
#include "settings/adapters.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

// Soft-key ids.
constexpr int kNone = 0, kOk = 1, kCancel = 2, kLeft = 3, kRight = 4, kClear = 7, kBack = 8, kAll = 71, kReduced = 72,
              kJump = 73, kAbort = 75;

constexpr int kDhcpText = 133;
constexpr int kLogonText = 146;

bool is_address_page(int page) { return (page >= 2 && page <= 5) || (page >= 15 && page <= 18); }
bool is_list_page(int page) { return (page >= 6 && page <= 8) || (page >= 11 && page <= 13); }
bool is_zone_page(int page) { return page == 8 || page == 13; }
bool from_settings(int page) { return page >= 11; }

int address_title(int page) {
  static const int kTitles[] = {134, 137, 138, 139};
  return kTitles[(page >= 15 ? page - 15 : page - 2) % 4];
}

bool is_dial_char_key(const str& key) {
  return key.length() == 1 && ((key[0] >= '0' && key[0] <= '9') || key[0] == '#' || key[0] == '*' || key[0] == '.');
}

bool key_is(const str& key, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (key.equals(str(n))) return true;
  return false;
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

bool gui_object::key_on_wizard(const str& key) {
  int page = wizard_step;
  if (page == 10) {
    str type, value;
    fixed_key_definition(key, type, value);
    if (type.equals("keyevent") && value.equals("F_SETTINGS")) {
      mb_clear_contexts();
      settings_screen_open = false;
      goto_state(gui_state::settings);
    } else if (type.equals("keyevent") && value.equals("F_SUPPORT")) {
      show_web_address();
    } else if (key.equals("F_ABORT")) {
      wizard_abort();
    } else {
      wizard_step = wizard_next_page();
      if (wizard_step == 0) goto_state(gui_state::idle);
    }
    return true;
  }
  bool address = is_address_page(page);
  if (key.equals("CANCEL")) {
    if (page == 6 || page == 7 || page == 8) return true;
    if (page == 1 || page == 14) return key_on_wizard("F_CANCEL");
    if (page >= 11 && page <= 13) {
      goto_state(gui_state::settings);
      return false;
    }
    if (address) {
      edit_ip_address_key("F_CLEAR", edit_buffer, edit_cursor);
      DisplayState(false, false);
      return true;
    }
    goto_state(gui_state::idle);
    return false;
  }
  if (key.equals("F_ABORT")) {
    wizard_abort();
    return false;
  }
  if (key.equals("F_BACK")) {
    if (!address) return false;
    edit_ip_address_key(key, edit_buffer, edit_cursor);
    DisplayState(false, false);
    return true;
  }
  if (key_is(key, {"F_ON", "F_DEF_ON", "F_OK", "ENTER"})) return wizard_accept();
  if (key.equals("ONHOOK") || key.equals("MENU") || key.equals("SPEAKER")) return false;
  if (key.equals("F_UP")) {
    if (address)
      edit_ip_address_key("F_BACK", edit_buffer, edit_cursor);
    else
      selection_list.up(1);
    DisplayState(false, false);
    return true;
  }
  if (key.equals("F_DOWN")) {
    if (address) return false;
    selection_list.down(1);
    DisplayState(false, false);
    return true;
  }
  if (key.equals("F_ALL") || key.equals("F_REDUCED")) {
    if (!is_zone_page(page)) return false;
    zone_list_reduced = key.equals("F_REDUCED");
    build_wizard_list();
    DisplayState(true, false);
    return true;
  }
  bool right = key_is(key, {"RIGHT", "F_RIGHT", "F_DRIGHT", "F_JUMP"});
  bool left = key_is(key, {"LEFT", "F_LEFT", "F_DLEFT"});
  if (right || left) {
    if (page == 0 || page == 1 || page == 9 || page == 14) return false;
    if (page == 7 || page == 12) {
      if (right)
        selection_list.down(1);
      else
        selection_list.up(1);
    } else if (is_zone_page(page)) {
      wizard_zone_jump(right);
    } else if (address) {
      edit_ip_address_key(key, edit_buffer, edit_cursor);
    }
    DisplayState(false, false);
    return true;
  }
  if (key_is(key, {"F_OFF", "F_DEF_OFF", "F_CANCEL"})) {
    if (page == 1 || page == 14) {
      if (store_ != nullptr) store_->set_value(sid::dhcp, "off");
      wizard_step = page == 1 ? 2 : 15;
      edit_buffer = pad_ip_address(setting(sid::ip_adr));
      edit_cursor = 0;
      DisplayState(true, false);
      return true;
    }
    return key_on_wizard("CANCEL");
  }
  if (key_is(key, {"CLEAR", "F_CLEAR"}) || is_dial_char_key(key)) {
    if (!address) return false;
    edit_ip_address_key(key, edit_buffer, edit_cursor);
    DisplayState(false, false);
    return true;
  }
  if (is_function_key(key)) {
    inactivity_timer.stop();
    return handle_fkey(key, true);
  }
  return unhandled_key(key);
}

bool gui_object::wizard_accept() {
  int page = wizard_step;
  if (page == 1 || page == 14) {
    if (store_ != nullptr) store_->set_value(sid::dhcp, "on");
    links_.host.request_reboot(true, false);
    return true;
  }
  if (is_address_page(page)) {
    edit_buffer = normalize_ipv4_text(strip_ip_address(edit_buffer));
    int step = page >= 15 ? page - 15 : page - 2;  // 0 address, 1 netmask, 2 gateway, 3 DNS server
    bool valid = step == 0   ? is_valid_host_address(edit_buffer)
                 : step == 1 ? is_valid_netmask(edit_buffer)
                             : is_valid_ip_address(edit_buffer);
    if (!valid) {
      edit_buffer = pad_ip_address(edit_buffer);
      return false;
    }
    static const sid::setting_name kTargets[] = {sid::ip_adr, sid::netmask, sid::gateway, sid::dns_server1};
    if (store_ != nullptr) store_->set_value(kTargets[step], edit_buffer);
    if (step == 3) {
      wizard_step = wizard_next_page();
      if (wizard_step == 0) goto_state(gui_state::idle);
      links_.host.request_reboot(true, false);
      return wizard_step != 0;
    }
    str next = setting(kTargets[step + 1]);
    if (step == 0 && next.empty()) next = "255.255.255.0";
    edit_buffer = pad_ip_address(next);
    edit_cursor = 0;
    wizard_step = page + 1;
    DisplayState(true, false);
    return true;
  }
  if (!is_list_page(page)) return false;
  str item, value;
  int index = selection_list.get_selected(item, value) >= 0 ? value.to_int(-1) : -1;
  if (page == 6 || page == 11) {
    if (page == 6 && index < 0) return false;
    if (store_ != nullptr) store_->set_value(sid::language, index >= 0 ? get_language(index) : str());
  } else if (page == 7 || page == 12) {
    if (index >= 0 && store_ != nullptr) store_->set_value(sid::tone_scheme, wizard_country_key(index));
  } else if (index >= 0 && index < kTimeZones && store_ != nullptr) {
    store_->set_value(sid::timezone, time_zones[index].key);
  }
  if (page <= 8) {
    wizard_step = wizard_next_page();
    if (wizard_step == 0) {
      goto_state(gui_state::idle);
      return false;
    }
    DisplayState(true, false);
    return true;
  }
  goto_state(gui_state::settings);
  return false;
}
