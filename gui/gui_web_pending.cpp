// What the web server asks of the GUI, until the GUI's own parts answer
// it: plain answers from the settings and the phone-book records.

#include "core/pending.h"
#include "gui/gui_object.h"
#include "provisioning/provisioning.h"
#include "settings/settings.h"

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

void gui_object::SoftwareUpdate() { provisioning_software_update(*this, firmware_update_uri); }
