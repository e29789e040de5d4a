// The wizard's keys: the logon page's, the address pages' edit field, the
// lists' selection and the soft keys that accept a page, skip it or leave.

#include "core/ip.h"
#include "gui/base/dial_key.h"
#include "gui/base/key_words.h"
#include "gui/edit/edit.h"
#include "gui/screens/screens.h"
#include "gui/screens/time_zones.h"
#include "settings/language.h"
#include "settings/settings.h"


// Turns keys into wizard steps according to the kind of page shown: a yes or no question, an
// address field or a list. These helpers sort the page numbers into kinds, with 11 to 18 being the
// variants opened from the settings. key_on_wizard sends editing keys to the address field and
// movement keys to the list. Accepting keys go to wizard_accept, which checks and stores the
// answer and picks the page that follows.
bool gui_screens::wizard_address_page(int page) { return (page >= 2 && page <= 5) || (page >= 15 && page <= 18); }
bool gui_screens::wizard_list_page(int page) { return (page >= 6 && page <= 8) || (page >= 11 && page <= 13); }
bool gui_screens::wizard_zone_page(int page) { return page == 8 || page == 13; }

bool gui_screens::key_on_wizard(const str& key) {
  int page = wizard_step;
  // The logon page deals with all keys here, and one without a special meaning simply steps on.
  if (page == 10) {
    str type, value;
    fixed_key_definition(key, type, value);
    if (type.equals("keyevent") && value.equals("F_SETTINGS")) {
      documents_.clear();
      settings_screen_open = false;
      machine_.goto_state(gui_state::settings);
    } else if (type.equals("keyevent") && value.equals("F_SUPPORT")) {
      documents_.show_web_address();
    } else if (key.equals("F_ABORT")) {
      wizard_abort();
    } else {
      // wizard_step is still 10 during this call, which makes wizard_next_page treat it as leaving
      // the logon page.
      wizard_step = wizard_next_page();
      if (wizard_step == 0) machine_.goto_state(gui_state::idle);
    }
    return true;
  }
  bool address = wizard_address_page(page);
  if (key.equals("CANCEL")) {
    // Reported as used but without effect: the first setup's choices are not dismissed by CANCEL,
    // while F_ABORT still leaves.
    if (page == 6 || page == 7 || page == 8) return true;
    // On the DHCP question CANCEL is the answer "no", not a way out.
    if (page == 1 || page == 14) return key_on_wizard("F_CANCEL");
    if (page >= 11 && page <= 13) {
      machine_.goto_state(gui_state::settings);
      return false;
    }
    if (address) {
      // CANCEL empties the address field and stays on the page.
      edit_address_key("F_CLEAR");
      machine_.DisplayState(false, false);
      return true;
    }
    machine_.goto_state(gui_state::idle);
    return false;
  }
  if (key.equals("F_ABORT")) {
    wizard_abort();
    return false;
  }
  if (key.equals("F_BACK")) {
    if (!address) return false;
    edit_address_key(key);
    machine_.DisplayState(false, false);
    return true;
  }
  if (key_is_one_of(key, {"F_ON", "F_DEF_ON", "F_OK", "ENTER"})) return wizard_accept();
  if (key.equals("ONHOOK") || key.equals("MENU") || key.equals("SPEAKER")) return false;
  if (key.equals("F_UP")) {
    if (address)
      edit_address_key("F_BACK");
    else
      selection_list_.up(1);
    machine_.DisplayState(false, false);
    return true;
  }
  if (key.equals("F_DOWN")) {
    if (address) return false;
    selection_list_.down(1);
    machine_.DisplayState(false, false);
    return true;
  }
  if (key.equals("F_ALL") || key.equals("F_REDUCED")) {
    if (!wizard_zone_page(page)) return false;
    // The flag must be set before the rebuild, which then looks for the previously selected zone
    // in the new list.
    zone_list_reduced = key.equals("F_REDUCED");
    build_wizard_list();
    machine_.DisplayState(true, false);
    return true;
  }
  bool right = key_is_one_of(key, {"RIGHT", "F_RIGHT", "F_DRIGHT", "F_JUMP"});
  bool left = key_is_one_of(key, {"LEFT", "F_LEFT", "F_DLEFT"});
  if (right || left) {
    if (page == 0 || page == 1 || page == 9 || page == 14) return false;
    if (page == 7 || page == 12) {
      if (right)
        selection_list_.down(1);
      else
        selection_list_.up(1);
    } else if (wizard_zone_page(page)) {
      wizard_zone_jump(right);
    } else if (address) {
      edit_address_key(key);
    }
    machine_.DisplayState(false, false);
    return true;
  }
  if (key_is_one_of(key, {"F_OFF", "F_DEF_OFF", "F_CANCEL"})) {
    if (page == 1 || page == 14) {
      if (settings* store = settings_.store()) store->set_value(sid::dhcp, "off");
      // Declining DHCP leads to the first address page of the same set, 2 in the first setup and
      // 15 from the settings.
      wizard_step = page == 1 ? 2 : 15;
      set_edit_text(gui_edit::pad_ip_address(setting(sid::ip_adr)), 0);
      machine_.DisplayState(true, false);
      return true;
    }
    // This cannot loop: CANCEL turns into F_CANCEL only on pages 1 and 14, and those have returned
    // above.
    return key_on_wizard("CANCEL");
  }
  if (key_is_one_of(key, {"CLEAR", "F_CLEAR"}) || is_dial_key(key)) {
    if (!address) return false;
    edit_address_key(key);
    machine_.DisplayState(false, false);
    return true;
  }
  if (is_function_key(key)) {
    inactivity_timer.stop();
    return fkey_actions_.handle_fkey(key, true);
  }
  return keys_.unhandled_key(key);
}

bool gui_screens::wizard_accept() {
  int page = wizard_step;
  settings* store = settings_.store();
  if (page == 1 || page == 14) {
    // Stored before the reboot is asked for, so that the phone comes up with DHCP on.
    if (store != nullptr) store->set_value(sid::dhcp, "on");
    services_.host.request_reboot(true, false);
    return true;
  }
  if (wizard_address_page(page)) {
    // The field holds the padded form made for editing; the checks and the store get the plain
    // address.
    const str address = normalize_ipv4_text(gui_edit::strip_ip_address(edit_.edit_buffer));
    edit_.edit_buffer = address;
    // Both sets share the same four steps: page 4 and page 17 each give 2.
    int step = page >= 15 ? page - 15 : page - 2;  // 0 address, 1 netmask, 2 gateway, 3 DNS server
    bool valid = step == 0   ? edit_.is_valid_host_address(address)
                 : step == 1 ? edit_.is_valid_netmask(address)
                             : edit_.is_valid_ip_address(address);
    if (!valid) {
      // The page stays open, and padding the text again lets the editing go on.
      edit_.edit_buffer = gui_edit::pad_ip_address(address);
      return false;
    }
    static const sid::setting_name kTargets[] = {sid::ip_adr, sid::netmask, sid::gateway, sid::dns_server1};
    if (store != nullptr) store->set_value(kTargets[step], address);
    if (step == 3) {
      wizard_step = wizard_next_page();
      if (wizard_step == 0) machine_.goto_state(gui_state::idle);
      // Each address was stored on its own page, so the reboot is requested only after the last
      // one, whichever page follows.
      services_.host.request_reboot(true, false);
      return wizard_step != 0;
    }
    // Step 3 has returned above, so step + 1 is at most 3 and stays inside kTargets.
    str next = setting(kTargets[step + 1]);
    // Only a proposal in the field; it is stored when the netmask page is accepted.
    if (step == 0 && next.empty()) next = "255.255.255.0";
    set_edit_text(gui_edit::pad_ip_address(next), 0);
    wizard_step = page + 1;
    machine_.DisplayState(true, false);
    return true;
  }
  if (!wizard_list_page(page)) return false;
  str item, value;
  // The value carries the table row, which stays right after the list was sorted; the position in
  // the list would not. -1 means no selection.
  int index = selection_list_.get_selected(item, value) >= 0 ? value.to_int(-1) : -1;
  if (page == 6 || page == 11) {
    // The first setup insists on a choice, whereas page 11 without one stores an empty language.
    if (page == 6 && index < 0) return false;
    if (store != nullptr) store->set_value(sid::language, index >= 0 ? get_language(*store, index) : str());
  } else if (page == 7 || page == 12) {
    // Without a selection nothing is stored, so an empty setting stays empty and
    // wizard_needed_page can ask for the same page again.
    if (index >= 0 && store != nullptr) store->set_value(sid::tone_scheme, wizard_country_key(index));
  } else if (index >= 0 && index < kTimeZones && store != nullptr) {
    store->set_value(sid::timezone, time_zones[index].key);
  }
  // The first setup goes on to its next gap; pages 11 to 13 return to the settings they were
  // opened from.
  if (page <= 8) {
    wizard_step = wizard_next_page();
    if (wizard_step == 0) {
      machine_.goto_state(gui_state::idle);
      return false;
    }
    machine_.DisplayState(true, false);
    return true;
  }
  machine_.goto_state(gui_state::settings);
  return false;
}
