// The GUI's fetches: the host gui_fetch works through, and the members of
// gui_object that forward to the component.

#include "gui/gui_fetch_host.h"

#include "gui/gui_object.h"
#include "provisioning/provisioning.h"
#include "settings/language.h"

void gui_fetch_adapter::close_message(int id, bool stay) { gui_.close_message(id, stay); }
void gui_fetch_adapter::show_message(const str& title, const str& text, int ms, int id) {
  gui_.show_message(title, text, ms, id);
}
str gui_fetch_adapter::text_by_key(const str& key) { return get_text_by_key(key); }
void gui_fetch_adapter::software_update(const str& url) { provisioning_software_update(gui_, url); }

void gui_object::fetch_url(const WebUri& uri, fetch_callback callback, const str& context, int option) {
  fetch_.fetch_url(uri, callback, context, option);
}

void gui_object::show_provisioning_message(const str& title_key, const str& text_key, int ms, int id) {
  fetch_.show_provisioning_message(title_key, text_key, ms, id);
}

void gui_object::SoftwareUpdate() { fetch_.software_update(); }

void gui_object::fetch_reactions::tftp_fetch_made() { gui_.prov.tftp_fetch_made = true; }

void gui_object::fetch_reactions::minibrowser_exit() {
  if (gui_.mb_shows_context()) gui_.MbClose(false, true);
}
