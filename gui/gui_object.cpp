// The GUI object's construction, its setting accessors and the current
// identity.

#include "gui/gui_object.h"

#include "provisioning/provisioning.h"
#include "settings/settings.h"
#include "gui/lists/contact_list_screens.h"

// The components are built by their member initialisers in gui_object.h, in declaration order,
// before this body runs. store_ is read from links_, which is declared ahead of it.
gui_object::gui_object(const gui_services& services)
    : links_(services), store_(links_.settings.store()) {
  // Needs the finished components, since it puts their screens on the screen stack.
  register_states();
  status_msgs_init();
}

// The named timers are the phone's and outlive this GUI: none may fire into it.
gui_object::~gui_object() {
  while (!timers.timers().empty()) timers.Stop(timers.timers().begin()->key);
}

str gui_object::setting(sid::setting_name id) { return links_.settings.setting(id); }
str gui_object::setting(aid::array_setting_name id, int index) { return links_.settings.setting(id, index); }
str gui_object::setting_or_empty(int id, int index) { return links_.settings.setting_or_empty(id, index); }
bool gui_object::setting_bool(int id, int index) { return links_.settings.setting_bool(id, index); }

int gui_object::current_identity() { return identities_.current_identity(); }

// Turns the index from 0 into the number that per-identity settings take: index 0 gives 1, index
// 11 gives 12.
int gui_object::current_identity_number() { return current_identity() + 1; }

// ---- The fetches -------------------------------------------------------------

void gui_object::fetch_url(const WebUri& uri, fetch_callback callback, const str& context, int option) {
  fetch_.fetch_url(uri, callback, context, option);
}

void gui_object::show_provisioning_message(const str& title_key, const str& text_key, int ms, int id) {
  fetch_.show_provisioning_message(title_key, text_key, ms, id);
}

void gui_object::SoftwareUpdate() { fetch_.software_update(); }

void gui_object::fetch_reactions::tftp_fetch_made() { gui_.prov.tftp_fetch_made = true; }

void gui_object::fetch_reactions::minibrowser_exit() {
  // Closes every document instead of suspending the front one, and only while the browser owns the
  // screen.
  if (gui_.mb_shows_context()) gui_.MbClose(false, true);
}

// The true closes the pop-up without returning to the state saved before it.
void gui_object::fetch_reactions::close_message(int id) { gui_.close_message(id, true); }

void gui_object::fetch_reactions::show_message(const str& title, const str& text, int ms, int id) {
  // `id` arrives as the flag, of which only zero or non-zero counts; the new pop-up's own id goes
  // to fetch_.message_id.
  gui_.show_message(title, text, ms, id);
}

void gui_object::fetch_reactions::software_update(const str& url) { provisioning_software_update(gui_, url); }
