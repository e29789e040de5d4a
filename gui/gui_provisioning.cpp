// What provisioning asks of the GUI (gui_object is its provisioning_host),
// and the GUI's own provisioning steps: the user's cancel of the retries,
// the reload after provisioning changed the configuration, the languages.

#include "core/log.h"
#include "device/media_interface.h"
#include "gui/gui.h"
#include "sip/sip_interface.h"

void gui_object::open_wizard() { screens_.open_wizard(); }

void gui_object::close_provisioning_message() { close_message(fetch_.provisioning_message_id); }

language_lists gui_object::languages() {
  return language_lists{screens_.gui_languages,      screens_.gui_language_urls,  screens_.gui_language_count,
                        screens_.gui_language_index, screens_.language,           screens_.web_languages,
                        screens_.web_language_urls,  screens_.web_language_count, screens_.web_language,
                        screens_.languages_changed};
}

void gui_object::gui_texts_changed(bool redraw) {
  display_.init_softkey_labels();
  if (redraw) machine_.DisplayState(false, false);
}

void gui_object::request_plug_and_play() { links_.sip.pnp_pending = 1; }

void gui_object::reload_moh_file() { links_.media.ReloadMohFile(); }

void gui_object::load_config() { provisioning_load_config(*this); }

void gui_object::setup_language(bool gui, bool web, bool scan_flash) { setup_languages(*this, gui, web, scan_flash); }
