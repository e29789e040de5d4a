// The Settings state: the phone's settings menu. The state draws nothing
// itself: it opens the built-in menu document xml/gui/state_settings.xml
// in a context of its own, in which it registers one "Action" record per
// entry; a handler flips an on/off setting, hands a setting to the Edit
// state or opens another state.

#include <climits>

#include "core/files.h"
#include "core/log.h"
#include "gui/base/settings_screen.h"
#include "gui/minibrowser/browser.h"
#include "gui/screens/screens.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace {

// The changed entry shown where it was: choosing it made the menu
// preselect it by pages, which would move the list under the user's eyes.
void keep_list_place(minibrowser::browser& b) {
  if (b.has_context()) b.current().save_selection();
}

constexpr int kNoSetting = kScalarSettingCount;  // one past the last scalar setting
const char kSettingsScreen[] = "xml/gui/state_settings.xml";

const setting_choice kBacklight[] = {{"on", 638}, {"off", 639}};
const setting_choice kAutoDial[] = {{"off", 639}, {"2", 684}, {"5", 685}, {"10", 686}, {"15", 687}};
const setting_choice kCallWaiting[] = {{"on", 638}, {"visual", 703}, {"ringer", 705}, {"off", 639}};
const setting_choice kWebserverType[] = {{"off", 671}, {"http", 672}, {"https", 673}, {"http_https", 674}};
const setting_choice kDelegate[] = {{"off", 93}, {"always_deleg_sim", 1266}, {"always_deleg_forw", 1267}};

const setting_choices kChoiceTable[] = {
    {sid::use_backlight, kBacklight, 2},          {sid::auto_dial, kAutoDial, 5},
    {sid::call_waiting, kCallWaiting, 4},         {sid::webserver_type, kWebserverType, 4},
    {sid::always_delegate_forward, kDelegate, 3}, {kNoSetting, nullptr, 0},
};

// "id:title:choice:mode:" for a scalar setting, "id:title:choice:mode:index"
// for an indexed one; the mode is the input mode's number (negative: kept).
str action_value(int id, int title, int choice, int mode, int index = 0) {
  str v = str(id, 0) + ":" + str(title, 0) + ":" + str(choice, 0) + ":" + str(mode, 0) + ":";
  if (index > 0) v += str(index, 0);
  return v;
}

int value_field(const str& value, int i) { return value.field(i, ':').to_int(0); }

// The identity index of an action value, 0 for a scalar setting; -1 stands
// for the current identity (1..12).
int value_index(const str& value, int current_identity_number) {
  str field = value.field(4, ':');
  if (field.empty()) return 0;
  int index = field.to_int(0);
  return index == -1 ? current_identity_number : index;
}

}  // namespace

const setting_choices& gui_screens::find_setting_choices(int id) {
  for (const setting_choices& c : kChoiceTable)
    if (c.id == id) return c;
  return kChoiceTable[sizeof kChoiceTable / sizeof kChoiceTable[0] - 1];
}

// ---- State handlers -----------------------------------------------------------

void gui_screens::enter_settings() {
  confirm_action = -1;
  restart_inactivity();
  settings_screen_open = true;
  WebUri uri = file_uri_of_path(kSettingsScreen);
  uri.SetTrusted(true);
  uri.SetFragment(str("var:dfks=") + (identities_.dfks_failed != 0 ? "false" : "true"));
  minibrowser::browser& b = documents_.browser();
  if (b.has_context() && b.current().owner_state == gui_state::settings) {
    // Back from a state opened here: the same screen, nothing registered
    // again.
    b.current().shown = 1;
    documents_.refresh();
    return;
  }
  b.push_context();
  register_settings_actions();
  add_status_message_function();
  b.MbLoadUrl(uri, false, false);
}

// ---- Registration ------------------------------------------------------------------

// Into the current context: the records go with the screen's context.
void gui_screens::add_settings_action(const str& name, settings_action handler, const str& value) {
  documents_.browser().MbAddVar(
      "Action", name,
      [this, handler](const str&, const str&, const str&, const str&, str& stored) {
        str copy = stored;  // the handler may close the context that holds it
        return (this->*handler)(copy);
      },
      value, false);
}

void gui_screens::register_settings_actions() {
  using g = gui_screens;
  auto add = [this](const char* name, settings_action h, const str& v) { add_settings_action(name, h, v); };
  add("language", &g::settings_open_wizard, "11");
  add("timezone", &g::settings_open_wizard, "13");
  add("dialtone", &g::settings_open_wizard, "12");
  add("contrast", &g::settings_open_contrast, "9");
  add("use_backlight", &g::settings_edit_choice, action_value(sid::use_backlight, 777, 0, 0));
  add("ringtone", &g::settings_open_menu, "6");

  int n = identities_.current_identity() + 1;
  if (setting(aid::user_server_type, n).equals("ocs")) {
    add("handle_redirect", &g::settings_handle_redirect, str());
  } else {
    if (setting_bool(aid::using_server_managed_fwd_all, n)) {
      add("sm_redirect_all", &g::settings_toggle, action_value(aid::server_managed_fwd_all_state, 0, 0, 0, n));
      add("sm_redirect_all_target", &g::settings_edit_text, action_value(aid::server_managed_fwd_all_nr, 819, 4, 0, n));
    } else {
      add("redirect_all", &g::settings_toggle, action_value(sid::redirect_allways, 0, 0, 0));
      add("redirect_all_target", &g::settings_edit_text, action_value(sid::redirect_number, 819, 4, 0));
    }
    if (setting_bool(aid::using_server_managed_fwd_busy, n)) {
      add("sm_redirect_busy", &g::settings_toggle, action_value(aid::server_managed_fwd_busy_state, 0, 0, 0, n));
      add("sm_redirect_busy_target", &g::settings_edit_text,
          action_value(aid::server_managed_fwd_busy_nr, 819, 4, 0, n));
    } else {
      add("redirect_busy", &g::settings_toggle, action_value(sid::redirect_on_busy, 0, 0, 0));
      add("redirect_busy_target", &g::settings_edit_text, action_value(sid::redirect_busy_number, 819, 4, 0));
    }
    if (setting_bool(aid::using_server_managed_fwd_time, n)) {
      add("sm_redirect_time", &g::settings_toggle, action_value(aid::server_managed_fwd_time_state, 0, 0, 0, n));
      add("sm_redirect_time_target", &g::settings_edit_text,
          action_value(aid::server_managed_fwd_time_nr, 819, 4, 0, n));
      add("sm_redirect_time_delay", &g::settings_edit_text,
          action_value(aid::server_managed_fwd_time_secs, 603, 0, 0, n));
    } else {
      add("redirect_time", &g::settings_toggle, action_value(sid::redirect_on_timeout, 0, 0, 0));
      add("redirect_time_target", &g::settings_edit_text, action_value(sid::redirect_time_number, 819, 4, 0));
      add("redirect_time_delay", &g::settings_edit_text, action_value(sid::redirect_time, 603, 0, 0));
    }
  }

  add("auto_dial", &g::settings_edit_choice, action_value(sid::auto_dial, 690, 0, 0));
  add("guess_number", &g::settings_toggle, action_value(sid::guess_number, 0, 0, 0));
  add("call_completion", &g::settings_toggle, action_value(sid::call_completion, 0, 0, 0));
  add("privacy_out", &g::settings_toggle, action_value(sid::privacy_out, 0, 0, 0));
  add("call_waiting", &g::settings_edit_choice, action_value(sid::call_waiting, 593, 0, 0));
  add("privacy_in", &g::settings_toggle, action_value(sid::privacy_in, 0, 0, 0));
  add("auto_connect_indication", &g::settings_toggle, action_value(sid::auto_connect_indication, 0, 0, 0));
  add("dnd_mode", &g::settings_toggle_dnd, str());
  add("always_delegate_forward", &g::settings_edit_choice, action_value(sid::always_delegate_forward, 1265, 0, 0));
  add("active_line", &g::settings_open_menu, "2");
  add("reregister_line", &g::settings_open_menu, "5");
  add("edit_line", &g::settings_open_menu, "3");
  add("edit_line_pin", &g::settings_open_menu, "4");
  add("logoff_one", &g::settings_open_menu, "1");
  add("logoff_all", &g::settings_confirm, "2");
  add("ip_settings", &g::settings_open_wizard, "14");
  add("webserver_type", &g::settings_edit_choice, action_value(sid::webserver_type, 615, 0, 0));
  add("webserver_user", &g::settings_edit_text, action_value(sid::http_user, 428, 4, 1));
  add("webserver_pass", &g::settings_edit_text, action_value(sid::http_pass, 427, 11, 0));
  add("vlan_id", &g::settings_edit_text, action_value(sid::vlan_id, 692, 0, 0));
  add("vlan_qos", &g::settings_edit_text, action_value(sid::vlan_qos, 693, 0, 0));
  add("vlan_reset", &g::settings_vlan_reset, str());
  add("sysinfo", &g::settings_open_menu, "0");
  add("support", &g::settings_support, str());
  add("location", &g::settings_open_menu, "8");
  add("admin_mode", &g::settings_admin_mode, str());
  add("user_mode", &g::settings_user_mode, str());
  add("reboot", &g::settings_confirm, "1");
  add("reset_settings", &g::settings_confirm, "0");
  add("show_status_messages", &g::settings_show_status_messages, str());
  add("change_pin", &g::settings_change_pin, str());
}

// ---- Action handlers -------------------------------------------------------------

str gui_screens::settings_toggle(const str& value) {
  int id = value_field(value, 0);
  int index = value_index(value, identities_.current_identity() + 1);
  if (settings* store = settings_.store()) {
    str stored = index > 0 ? store->get_array_value(id, index) : store->get_value(id);
    str next = parse_bool(stored, true) ? "off" : "on";
    if (index > 0)
      store->set_array_value(id, index, next);
    else
      store->set_value(id, next);
    store->RequestStoreToFlash();
  }
  keep_list_place(documents_.browser());
  documents_.refresh();
  return str();
}

str gui_screens::settings_edit_choice(const str& value) {
  int id = value_field(value, 0);
  const setting_choices& list_of = find_setting_choices(id);
  screen_edit edit;
  edit.text = settings_.setting_or_empty(id, -1);
  edit.cursor = edit.text.length();
  edit.name = settings_.element_name(id, -1);
  edit.title = get_text(value_field(value, 1));
  edit_.edit_choice_list = list_of.choices;
  edit_.edit_choice_count = list_of.count;
  if (edit.text.empty()) {
    if (list_of.count > 0) edit.text = get_text(list_of.choices[0].text);
  } else {
    for (int i = 0; i < list_of.count; ++i) {
      if (!edit.text.equals(list_of.choices[i].value)) continue;
      edit.text = get_text(list_of.choices[i].text);
      break;
    }
  }
  edit.kind = 5;
  edit.input_mode = text_mode::digits;
  edit.return_state = machine_.state;
  open_editor(edit);
  return str();
}

str gui_screens::settings_edit_text(const str& value) {
  int id = value_field(value, 0);
  int index = value_index(value, identities_.current_identity() + 1);
  screen_edit edit;
  if (index > 0) {
    edit.text = settings_.setting_or_empty(id, index);
    edit.name = settings_.element_name(id, index);
  } else {
    edit.text = settings_.setting_or_empty(id, -1);
    edit.name = settings_.element_name(id, -1);
  }
  edit.title = get_text(value_field(value, 1));
  edit.kind = value_field(value, 2);
  const int mode = value_field(value, 3);
  if (mode >= 0) edit.input_mode = text_mode_of_number(mode);
  edit.return_state = machine_.state;
  open_editor(edit);
  return str();
}

str gui_screens::settings_admin_mode(const str&) {
  screen_edit edit;
  edit.title = get_text(565);
  edit.name = settings_.element_name(sid::admin_mode_login, -1);
  edit.kind = 11;
  edit.return_state = machine_.state;
  open_editor(edit);
  return str();
}

str gui_screens::settings_user_mode(const str&) {
  if (settings* store = settings_.store()) {
    store->set_bool(sid::admin_mode, false);
    store->RequestStoreToFlash();
  }
  keep_list_place(documents_.browser());
  documents_.refresh();
  return str();
}

str gui_screens::settings_open_wizard(const str& value) {
  wizard_step = value.to_int(0);
  machine_.goto_state(gui_state::wizard);
  return str();
}

str gui_screens::settings_open_menu(const str& value) {
  menu_page = value.to_int(0);
  menu_return_state = machine_.state;
  machine_.goto_state(gui_state::menu);
  return str();
}

str gui_screens::settings_open_contrast(const str& value) {
  volume_target = value.to_int(0);
  menu_return_state = machine_.state;
  machine_.goto_state(gui_state::change_volume);
  return str();
}

str gui_screens::settings_confirm(const str& value) {
  confirm_action = value.to_int(0);
  machine_.goto_state(gui_state::confirm);
  return str();
}

str gui_screens::settings_toggle_dnd(const str&) {
  features_.toggle_dnd(-1);
  keep_list_place(documents_.browser());
  documents_.refresh();
  return str();
}

str gui_screens::settings_vlan_reset(const str&) {
  if (settings* store = settings_.store()) {
    store->set_value(sid::vlan_id, str());
    store->set_value(sid::vlan_qos, str());
    store->RequestStoreToFlash();
  }
  const char* lldp = "/qeltconfig/lldp_settings.txt";
  if (!file_read(lldp).empty()) {
    file_remove(lldp);
    services_.host.request_reboot(true, false);
  }
  return str();
}

str gui_screens::settings_handle_redirect(const str&) {
  fkey_actions_.handle_fkey_redirect(str(), str(), -1, false);
  return str();
}

str gui_screens::settings_show_status_messages(const str&) {
  machine_.goto_state(gui_state::status_messages);
  return str();
}

str gui_screens::settings_change_pin(const str&) {
  keys_.start_new_pin_entry(false);
  return str();
}

str gui_screens::settings_support(const str&) {
  documents_.show_web_address();
  return str();
}

void gui_screens::set_settings_refresh(const str& seconds) {
  long value = seconds.to_long();
  if (!seconds.is_number() || value <= 0) {
    settings_refresh_timer.stop();
    return;
  }
  unsigned secs = timeout_limit_secs(value > static_cast<long>(UINT_MAX) ? UINT_MAX : static_cast<unsigned>(value));
  TIMEOUT_START(settings_refresh_timer, static_cast<int>(secs * 1000), on_settings_refresh_timer, 0, this, nullptr);
  if (log_get_level(LOG_MOD_GUI) >= 5)
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Setting automatic settings refresh timer with %s seconds\n",
               seconds.c_str());
}

void gui_screens::on_settings_refresh_timer(void* screens, void*) {
  gui_screens* s = static_cast<gui_screens*>(screens);
  if (log_get_level(LOG_MOD_GUI) >= 5)
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Executing timer driven automatic settings refresh\n");
  s->settings_refresh_due = 1;
  s->set_settings_refresh(s->settings_.setting(sid::settings_refresh_timer));
  s->identities_.check_sync();
}
