// What the web server asks of the GUI, until the GUI's own parts answer
// it: plain answers from the settings and the phone-book records.

#include "core/pending.h"
#include "gui/gui_object.h"
#include "provisioning/provisioning.h"
#include "settings/settings.h"

int gui_object::mb_stack_size() {
  PENDING("gui_object::mb_stack_size");
  return 0;
}

int gui_object::mb_url_history_size() {
  PENDING("gui_object::mb_url_history_size");
  return 0;
}

int gui_object::mb_softkey_count() {
  PENDING("gui_object::mb_softkey_count");
  return 0;
}

void gui_object::tbook_filter_list(list<tbook_entry>& entries, int attribute, const str& text, bool keep_matching) {
  PENDING("gui_object::tbook_filter_list");
  for (auto it = entries.begin(); it.valid();) {
    const bool equal = tbook_get_attribute(*it, attribute, false) == text;
    if (equal != keep_matching) it = entries.erase(it);
    else ++it;
  }
}

void gui_object::tbook_list_texts(const list<tbook_entry>& entries, int, list<str>& items, list<str>& values,
                                  list<str>& extras) {
  PENDING("gui_object::tbook_list_texts");
  for (const tbook_entry& e : entries) {
    items.push_back(e.name.empty() ? e.number : e.name);
    values.push_back(str(e.id, 0));
    extras.push_back(str());
  }
}

list<str> gui_object::contact_display_texts(const str&) {
  PENDING("gui_object::contact_display_texts");
  return list<str>();
}

void gui_object::tbook_apply_web_form(const str&) { PENDING("gui_object::tbook_apply_web_form"); }

void gui_object::MbOpenUrl(const str&, bool, const WebUri&) { PENDING("gui_object::MbOpenUrl"); }
void gui_object::MbShowScreen() { PENDING("gui_object::MbShowScreen"); }

bool gui_object::mb_shows_context() {
  if (mb_contexts.empty()) return false;
  const mb_context& front = *mb_contexts.begin();
  return front.active != 0 && (front.state == state || front.state == gui_state::none);
}
void gui_object::SoftwareUpdate() { provisioning_software_update(*this, firmware_update_uri); }
