// The Menu state: one of nine list pages chosen by menu_page — system
// information, the identity choosers (log off, outgoing identity, log on,
// log in, register again, ringer), the directories and the E911 location.

#include <sys/sysinfo.h>

#include <cstdlib>

#include "core/files.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

const char kFirmwareText[] = "qelt456-SIP 5.2.6.14.3";

str account_text(gui_object& g, int n) {
  return g.setting(aid::user_name, n) + "@" + g.setting(aid::user_host, n);
}

bool is_key(const str& key, const char* a, const char* b) { return key.equals(str(a)) || key.equals(str(b)); }

// Parsed as 64 bits, so packet counters beyond the int range are kept. Text without a leading
// number gives 0.
uint64_t count_of(const str& text) { return std::strtoull(text.c_str(), nullptr, 10); }

// The E911 page: the last civic address of the location in the template's
// form, or the language's text while the location's status flag is set.
str location_page_text(const EmergencyCalls& emergency, const str& format) {
  if (emergency.location_status_set()) return get_text(1189);
  const pidf::CivicAddress* civic = nullptr;
  // Each tuple overwrites the pointer, so the last one wins. A location without tuples gives an
  // empty text.
  for (const auto& tuple : emergency.location().tuples())
    civic = &tuple.value.status().geopriv().location_info().civic_address();
  return civic != nullptr ? civic->GenerateDisplayString(format) : str();
}

// The login prompt of the Menu needs nothing back.
bool ignore_login(const str&, const str&, int) { return true; }

}  // namespace

void gui_object::build_menu_page() {
  list<str> items, values;
  bool selectable = true;
  int select = 0;
  switch (menu_page) {
    case 0: {
      // Read once, so both packet counts below come from the same snapshot. Counting from 0 after
      // the interface name, columns 1 and 9 are the packets received and sent.
      str dev = file_read("/proc/net/dev");
      selection_list.set_text(kFirmwareText, 124);
      selection_list.set_text(get_text(134) + " " + setting(sid::ip_adr), 124);
      selection_list.set_text(get_text(135) + " " + setting(sid::mac), 124);
      selection_list.set_text("Rx: " + packet_count_text(count_of(net_dev_field(dev, 1))) + ", Tx: " +
                                  packet_count_text(count_of(net_dev_field(dev, 9))),
                              124);
      struct sysinfo info {};
      if (sysinfo(&info) == 0) {
        // sysinfo reports memory in units of mem_unit bytes, and the 64-bit product keeps large
        // sizes from overflowing. For example, 16384 free units of 4096 bytes are 67108864 bytes,
        // shown as 64MB. If sysinfo fails the row is left out.
        uint64_t unit = info.mem_unit;
        selection_list.set_text(get_text(821) + " " + str(static_cast<int>(info.freeram * unit / 1048576), 0) + "MB " +
                                    get_text(822) + " " + str(nominal_memory_mb(info.totalram * unit), 0) + "MB " +
                                    get_text(823),
                                124);
      }
      selection_list.set_text(str::format("Ext.: %s (%d)", expansion_module_type.c_str(), expansion_module_count), 124);
      // The text was wrapped into the list's own rows by set_text. They are copied out because
      // setup below takes the rows as an argument.
      items = selection_list.items;
      selectable = false;
      break;
    }
    case 7: {
      // Texts and actions are paired by position, so both arrays must keep the same order and
      // length. The action becomes the row's value, which menu_page_action passes back to
      // key_on_menu as a key.
      static const int kItems[] = {271, 150, 776, 1089};
      static const char* const kActions[] = {"F_DIRECTORY_SEARCH", "F_CALL_LIST", "F_CONTACTS", "F_FAVORITES"};
      for (int k = 0; k < 4; ++k) {
        items.push_back(get_text(kItems[k]));
        values.push_back(kActions[k]);
      }
      break;
    }
    case 8:
      selection_list.set_text(location_page_text(links_.emergency, setting(sid::location_template)), 124);
      items = selection_list.items;
      selectable = false;
      break;
    default:
      for (int n = 1; n <= kIdentities; ++n) {
        bool named = !setting(aid::user_name, n).empty();
        // Page 4 offers just the identities that are not usable yet, and pages 1, 2 and 5 just
        // those with a user name. The other identity pages list all of them, an unnamed third one
        // as "3:".
        if (menu_page == 4 && identity_is_usable(n)) continue;
        if ((menu_page == 1 || menu_page == 2 || menu_page == 5) && !named) continue;
        str text = named ? account_text(*this, n) : str(n, 0) + ":";
        if (menu_page == 2) {
          text = Canvas::TruncateText(text, 128, 9);
          // Taken before the row is added, so the count is the index the row will get. With
          // identities 1 and 3 named and 3 active, one row exists already and select becomes 1.
          if (str(n, 0) == setting(sid::active_line)) select = items.count();
        }
        items.push_back(text);
        // The value's form depends on the page, and menu_page_action must read it the same way:
        // two setting names on page 1, the identity counted from 0 on page 5, and counted from 1
        // on the others.
        if (menu_page == 1)
          values.push_back(setting_element_name(aid::user_name, n) + " " + setting_element_name(aid::user_host, n));
        else
          values.push_back(str(menu_page == 5 ? n - 1 : n, 0));
      }
  }
  selection_list.setup(0, 0, 128, 54, 9, items, values, select, selectable, selectable, 0, true);
  if (menu_page == 0) selection_list.set_title(get_text(806));
}

void gui_object::display_on_menu(bool) {
  if (selection_list.size() > static_cast<int>(selection_list.visible_lines())) set_softkeys(1, false);
  else set_softkey_row(1, false);
  selection_list.draw();
}

void gui_object::menu_exit() {
  // Registrations and ringtone are screens this menu opens itself, so going back to them would
  // bounce the user between the two. For these, for edit, and when there is no different previous
  // state, the return state below decides.
  if (previous_state != gui_state::registrations && previous_state != gui_state::edit &&
      previous_state != gui_state::ringtone && goto_previous_state())
    return;
  if (menu_return_state == gui_state::settings) goto_state(gui_state::settings);
  else goto_best_state(true);
}

bool gui_object::key_on_menu(const str& key) {
  if (is_key(key, "CANCEL", "F_CANCEL")) {
    // The dismissal must be recorded before the best state is chosen, so that the choice is made
    // with the location page already marked as seen.
    if (menu_page == 8 && links_.emergency.must_show_location()) {
      links_.emergency.set_location_dismissed(true);
      goto_best_state(true);
      return false;
    }
    if (menu_page == 3 && store_ != nullptr) store_->notify_identities();
    menu_exit();
    return false;
  }
  // Consumed without effect, so these keys do not reach unhandled_key through on_key.
  if (is_key(key, "RIGHT", "F_NEXT_WIN") || key.equals(str("LEFT"))) return true;
  if (is_key(key, "F_UP", "F_DOWN")) {
    if (key == "F_UP") selection_list.up(1);
    else selection_list.down(1);
    return true;
  }
  if (is_key(key, "ENTER", "F_OK")) return menu_page_action();
  if (is_function_key(key)) {
    inactivity_timer.stop();
    return handle_fkey(key, true);
  }
  return false;
}

bool gui_object::menu_page_action() {
  str item, value;
  selection_list.get_selected(item, value);
  // A value that is not a number gives 0. That is harmless on pages 1 and 7, which read the text
  // itself.
  int v = value.to_int(0);
  switch (menu_page) {
    case 1: {
      str base, index;
      // The first of the two setting names carries the identity's index. For identity 2, n becomes
      // 2 and the SIP side, which counts from 0, is given 1.
      split_indexed_name(value.field(0, ' '), base, index);
      int n = index.to_int(0);
      links_.sip.unregister_identity(n - 1, true, 0);
      // The last usable identity gone: the logon page, while the logon
      // wizard is on; else the phone rests as usual.
      if (!any_identity_usable()) {
        // The wizard takes over the screen, so menu_exit must not run after it.
        start_logon_wizard();
        return false;
      }
      // The active line was just logged off, so the phone moves to identity 1.
      if (str(n, 0) == setting(sid::active_line)) switch_identity(1);
      menu_exit();
      return false;
    }
    case 2:
      if (store_ != nullptr && !value.empty()) {
        store_->set_value(sid::active_line, value);
        store_->set_value(sid::outgoing_identity, value);
      }
      menu_exit();
      return false;
    case 3:
      // Accounts of this server type log in through a minibrowser page, which receives the
      // identity's number in its address. The others go on to the registrations screen.
      if (setting(aid::user_server_type, v).equals(str("ocs"))) {
        MbOpenXml(str("xml/login_wizard/login_wizard.xml?index=") + value + "&sub=*[@id=\"uri\"]");
        return true;
      }
      account_edit_step = 0;
      // selected_identity counts from 0 while the row's value counts from 1, so value 3 selects 2.
      selected_identity = v - 1;
      goto_state(gui_state::registrations);
      return false;
    case 5:
      // No subtraction here: on this page the rows already carry numbers from 0, so the first
      // identity has the value 0.
      if (!value.empty()) links_.sip.register_identities(v, false, false);
      menu_exit();
      return false;
    case 6:
      account_edit_step = 0;
      selected_identity = v - 1;
      ringtone_mode = 1;
      goto_state(gui_state::ringtone);
      return false;
    case 7:
      // Calls the key handler again with the row's action as the key. This ends after one round
      // because none of the four actions is ENTER or F_OK.
      return !value.empty() && key_on_menu(value);
    case 8:
      if (links_.emergency.must_show_location()) links_.emergency.set_location_dismissed(true);
      goto_best_state(true);
      return false;
    case 4:
      // The row's text value is passed on unchanged, as the identity's number counted from 1.
      request_login(value, &ignore_login);
      return true;
    default:
      menu_exit();
      return false;
  }
}
