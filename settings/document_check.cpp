#include "settings/document_check.h"

#include <memory>

#include "core/files.h"
#include "settings/settings.h"
#include "settings/settings_private.h"
#include "xml/xml_recover.h"
#include "xml/xml_tree.h"

namespace {

struct file_limit {
  const char* path;
  const char* what;
};

bool is_named(const str& tag, const char* a, const char* b) { return tag == a || tag == b; }

// The phone book and dial plan are kept by the phone, not the store: their
// elements are measured as they stand against their files' limits.
bool fits_own_file(xml_tree& doc, str& reason) {
  const str& tag = doc.GetTagName();
  const char* path = nullptr;
  if (is_named(tag, "phone-book", "tbook")) path = "/qeltconfig/tbook.xml";
  if (is_named(tag, "dial-plan", "dialplan")) path = "/qeltconfig/dialplan.xml";
  if (path == nullptr) return true;
  const int size = doc.ToString(false).length();
  if (size <= write_file_limit(path)) return true;
  reason = str::format("its %s holds %d bytes, more than the %d bytes %s may hold", tag.c_str(), size,
                       write_file_limit(path), path);
  return false;
}

bool fits(const str& text, const char* path, str& reason) {
  const int limit = write_file_limit(path);
  if (text.length() <= limit) return true;
  reason = str::format("its settings would make %s %d bytes long, more than the %d bytes it may hold", path,
                       text.length(), limit);
  return false;
}

}  // namespace

bool looks_like_xml(const str& text) {
  int i = text.starts_with("\xEF\xBB\xBF", true) ? 3 : 0;
  while (i < text.length() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  return i < text.length() && text[i] == '<';
}

settings_document_fault check_settings_document(settings& store, const str& text, bool replaces_all,
                                                str& reason) {
  int offset = -1;
  if (!xml_well_formed(text, &offset)) {
    // What it was meant to be: the name of its first start tag.
    xml_recovery r = xml_recover_document(text);
    if (!r.root.IsValid() || !is_settings_document_root(r.root.GetTagName())) {
      reason = "it is no settings document";
      return settings_document_fault::not_settings;
    }
    reason = str::format("it is damaged at byte %d", offset);
    return settings_document_fault::damaged;
  }
  xml_tree doc(text, true);
  if (!is_settings_document_root(doc.GetTagName())) {
    reason = "it is no settings document";
    return settings_document_fault::not_settings;
  }
  if (!fits_own_file(doc, reason)) return settings_document_fault::too_large;
  if (doc.GetTagName() == "settings")
    for (xml_tree& child : doc.GetChildList())
      if (!fits_own_file(child, reason)) return settings_document_fault::too_large;

  // A store of its own, without host: reading into it acts on nothing.
  auto scratch = std::make_unique<settings>();
  scratch->reset_to_defaults(str());
  if (!replaces_all) {
    (void)scratch->read_xml_text(store.write_phone_settings_xml(true, true, false), 1);
    (void)scratch->read_xml_text(store.write_function_keys_xml(true, true), 1);
  }
  scratch->set_force_write(true);
  (void)scratch->read_xml_settings(doc);
  if (!fits(scratch->write_phone_settings_xml(true, true, false), "/qeltconfig/config.xml", reason) ||
      !fits(scratch->write_function_keys_xml(true, true), "/qeltconfig/fkeys.xml", reason))
    return settings_document_fault::too_large;
  return settings_document_fault::none;
}
