// The GUI object's construction, its setting accessors and the current
// identity.

#include "gui/gui.h"

#include "gui/gui_minibrowser.h"
#include "gui/keys/led_names.h"
#include "gui/lists/contact_list_screens.h"
#include "provisioning/provisioning.h"
#include "settings/settings.h"

gui_object::gui_object(const gui_services& services)
    : links_(services), store_(links_.settings.store()) {
  register_states();
  screens_.status_msgs_init();
  FkeyDefinition* const idle_keys[4] = {&keys_.get_fkey_definition(0, 4), &keys_.get_fkey_definition(1, 4),
                                        &keys_.get_fkey_definition(2, 4), &keys_.get_fkey_definition(3, 4)};
  display_.set_idle_keys(idle_keys);
}

// The named timers are the phone's and outlive this GUI: none may fire into it.
gui_object::~gui_object() {
  while (!links_.timers.timers().empty()) links_.timers.Stop(links_.timers.timers().begin()->key);
}

str gui_object::setting(sid::setting_name id) { return links_.settings.setting(id); }
str gui_object::setting(aid::array_setting_name id, int index) { return links_.settings.setting(id, index); }
str gui_object::setting_or_empty(int id, int index) { return links_.settings.setting_or_empty(id, index); }
bool gui_object::setting_bool(int id, int index) { return links_.settings.setting_bool(id, index); }

int gui_object::current_identity_number() { return identities_.current_identity() + 1; }

// ---- The fetches -------------------------------------------------------------

void gui_object::show_provisioning_message(const str& title_key, const str& text_key, int ms, int id) {
  fetch_.show_provisioning_message(title_key, text_key, ms, id);
}

WebUri gui_object::replace_query_variables(const WebUri& url, const str& call_id, const str& led_text) {
  return action_urls_.replace_query_variables(url, call_id, led_text);
}

// ---- The pushed call view, the status texts and the web call commands ----

str gui_object::memory_statistics() {
  const web_status_extras extras{static_cast<unsigned>(phonebook_.tbook_entries.count()),
                                 contact_list_screen().StatisticsText()};
  return web_status_.memory_statistics(extras);
}

str gui_object::html_state_dump() {
  web_state_extras extras;
  extras.contrast = screens_.contrast;
  for (int led = 0; led < gui_keys::kLeds; ++led) {
    extras.led_modes.push_back(::led_mode_text(keys_.led_states[led]));
    extras.led_colors.push_back(::led_color_text(keys_.led_params[led]));
  }
  return web_status_.html_state_dump(extras);
}
