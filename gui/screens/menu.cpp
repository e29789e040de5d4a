// The menu and settings screens' side of the resting screens: their keys,
// the actions of the menu's pages, the inactivity timer of menu-like
// screens, and the counters of the system information page as text.

#include <string>

#include "emergency/emergency_calls.h"
#include "gui/screens/screens.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kLastPage = 8;

bool is_key(const str& key, const char* a, const char* b) { return key.equals(str(a)) || key.equals(str(b)); }

// The login prompt of the Menu needs nothing back.
bool ignore_login(const str&, const str&, int) { return true; }

}  // namespace

void gui_screens::enter_menu() {
  if (menu_page < 0 || menu_page > kLastPage) {
    menu_exit();
    return;
  }
  selection_list_.clear();
  build_menu_page();
  restart_inactivity();
}

void gui_screens::leave_menu() {
  inactivity_timer.stop();
  mb_loading_timer.stop();
}

void gui_screens::leave_settings() {
  features_.cmc_for_active_call(true);
  inactivity_timer.stop();
}

void gui_screens::menu_exit() {
  const gui_state previous = machine_.previous_state;
  if (previous != gui_state::registrations && previous != gui_state::edit && previous != gui_state::ringtone &&
      machine_.goto_previous_state())
    return;
  if (menu_return_state == gui_state::settings) machine_.goto_state(gui_state::settings);
  else machine_.goto_best_state(true);
}

bool gui_screens::key_on_menu(const str& key) {
  if (is_key(key, "CANCEL", "F_CANCEL")) {
    if (menu_page == 8 && location_must_show()) {
      events.raise(&screens_events::location_seen);
      machine_.goto_best_state(true);
      return false;
    }
    if (menu_page == 3 && settings_.store() != nullptr) settings_.store()->notify_identities();
    menu_exit();
    return false;
  }
  if (is_key(key, "RIGHT", "F_NEXT_WIN") || key.equals(str("LEFT"))) return true;
  if (is_key(key, "F_UP", "F_DOWN")) {
    if (key == "F_UP") selection_list_.up(1);
    else selection_list_.down(1);
    return true;
  }
  if (is_key(key, "ENTER", "F_OK")) return menu_page_action();
  if (is_function_key(key)) {
    inactivity_timer.stop();
    return fkey_actions_.handle_fkey(key, true);
  }
  return false;
}

bool gui_screens::menu_page_action() {
  str item, value;
  selection_list_.get_selected(item, value);
  int v = value.to_int(0);
  settings* store = settings_.store();
  switch (menu_page) {
    case 1: {
      str base, index;
      split_indexed_name(value.field(0, ' '), base, index);
      int n = index.to_int(0);
      services_.sip.unregister_identity(n - 1, true, 0);
      // The last usable identity gone: the logon page, while the logon
      // wizard is on; else the phone rests as usual.
      if (!identities_.any_identity_usable()) {
        start_logon_wizard();
        return false;
      }
      if (str(n, 0) == setting(sid::active_line)) identities_.switch_identity(1);
      menu_exit();
      return false;
    }
    case 2:
      if (store != nullptr && !value.empty()) {
        store->set_value(sid::active_line, value);
        store->set_value(sid::outgoing_identity, value);
      }
      menu_exit();
      return false;
    case 3:
      if (setting(aid::user_server_type, v).equals(str("ocs"))) {
        documents_.open(str("xml/login_wizard/login_wizard.xml?index=") + value + "&sub=*[@id=\"uri\"]");
        return true;
      }
      account_edit_step = 0;
      selected_identity = v - 1;
      machine_.goto_state(gui_state::registrations);
      return false;
    case 5:
      if (!value.empty()) services_.sip.register_identities(v, false, false);
      menu_exit();
      return false;
    case 6:
      account_edit_step = 0;
      selected_identity = v - 1;
      ringtone_mode = 1;
      machine_.goto_state(gui_state::ringtone);
      return false;
    case 7:
      return !value.empty() && key_on_menu(value);
    case 8:
      if (location_must_show()) events.raise(&screens_events::location_seen);
      machine_.goto_best_state(true);
      return false;
    case 4:
      edit_.request_login(value, &ignore_login);
      return true;
    default:
      menu_exit();
      return false;
  }
}

bool gui_screens::key_on_settings(const str&) {
  if (!documents_.owns_screen()) {
    machine_.goto_best_state(true);
    return false;
  }
  // The document has had the navigation keys already; the others go to
  // the key actions, which on_key runs once this returns false.
  return false;
}

void gui_screens::restart_inactivity() { phonebook_.start_inactivity_timeout(); }

str gui_screens::packet_count_text(uint64_t count) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB"};
  // The unit steps up while the exact value is above 10240 of it.
  int unit = 0;
  uint64_t divisor = 1;
  while (unit < 3 && count / 10240 >= divisor && count > 10240 * divisor) {
    divisor *= 1024;
    ++unit;
  }
  return str(std::to_string(count / divisor).c_str()) + kUnits[unit];
}

int gui_screens::nominal_memory_mb(uint64_t total_bytes) {
  const uint64_t mb = 1048576;
  for (int size = 8; size < 1024; size *= 2)
    if (total_bytes < static_cast<uint64_t>(size + 1) * mb) return size;
  return 1024;
}
