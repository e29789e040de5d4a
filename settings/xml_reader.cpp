// The reader of the settings documents: the kind is taken from the root
// element, each child goes to the handler of that kind.

#include <cstdlib>

#include "core/uri.h"
#include "settings/presence_lists.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"
#include "xml/xml_tree.h"

namespace {

enum class doc_kind {
  none, setting_files, container, phone_settings, network_settings, function_keys,
  replacement_plan, phone_book, dial_plan, gui_languages, web_languages, dyn_languages,
  firmware_settings, uploads, debug_settings, certificates
};

struct kind_name {
  const char* root;
  doc_kind kind;
  const char* log;
};

const kind_name kKinds[] = {
    {"setting-files", doc_kind::setting_files, "setting-files"},
    {"settings", doc_kind::container, "settings (container)"},
    {"phone-settings", doc_kind::phone_settings, "phone-settings"},
    {"network-settings", doc_kind::network_settings, "network-settings"},
    {"function-keys", doc_kind::function_keys, "function-keys"},
    {"functionKeys", doc_kind::function_keys, "function-keys"},
    {"ReplacementPlan", doc_kind::replacement_plan, "ReplacementPlan"},
    {"phone-book", doc_kind::phone_book, "phone-book"},
    {"tbook", doc_kind::phone_book, "phone-book"},
    {"dial-plan", doc_kind::dial_plan, "dial-plan"},
    {"dialplan", doc_kind::dial_plan, "dial-plan"},
    {"gui-languages", doc_kind::gui_languages, "gui-languages"},
    {"web-languages", doc_kind::web_languages, "web-languages"},
    {"dyn-languages", doc_kind::dyn_languages, "dyn-languages"},
    {"firmware-settings", doc_kind::firmware_settings, "firmware-settings"},
    {"uploads", doc_kind::uploads, "uploads"},
    {"debug-settings", doc_kind::debug_settings, "debug-settings"},
    {"certificates", doc_kind::certificates, "authority-certificates"},
};

}  // namespace

bool is_settings_document_root(const str& tag) {
  for (const kind_name& k : kKinds)
    if (tag == k.root) return true;
  return false;
}

namespace {

str value_of(const xml_tree& e, bool one_byte) {
  return e.ChildCount() > 0 ? e.GetInnerXml() : e.GetText(one_byte);
}

// The random generator seeded here serves jitter only; keys, tags and
// nonces come from the system's CSPRNG.
void seed_random(const str& value) {
  unsigned b[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && i < value.length(); ++i) b[i] = static_cast<unsigned char>(value[i]);
  srandom((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
}

}  // namespace

int settings::read_xml_text(const str& text, int loading_flag) {
  if (text.empty()) return 0;
  xml_tree tree(text, true);
  // A read started inside another (the phone book loading its file while
  // a document is read) gives the outer read its flag back.
  int outer = loading;
  loading = loading_flag;
  int result = read_xml_settings(tree);
  loading = outer;
  return result;
}

int settings::read_xml_settings(xml_tree& root) {
  const str& tag = root.GetTagName();
  if (tag.empty()) return 0;
  doc_kind kind = doc_kind::none;
  for (const kind_name& k : kKinds) {
    if (tag == k.root) {
      kind = k.kind;
      SET_LOG(LOG_NOTICE, "read_xml_settings: found %s XML header\n", k.log);
      break;
    }
  }
  if (kind == doc_kind::none) {
    SET_LOG(LOG_NOTICE, "read_xml_settings: found no XML header; probably old style format\n");
    return 0;
  }
  if (kind == doc_kind::dial_plan && replace_dialplan && host_ != nullptr) host_->clear_dialplan();
  bool one_byte = !root.GetAttribute("e").equals("2", 1, true);
  list<tbook_entry>* book = host_ != nullptr ? host_->phone_book() : nullptr;
  if (kind == doc_kind::phone_book && book != nullptr) {
    if (parse_bool(root.GetAttribute("complete", one_byte), false)) {
      host_->tbook_delete_all();
    } else if (!loading && book->empty()) {
      host_->tbook_load();
      host_->tbook_straiten();
    }
  }
  if (kind != doc_kind::container)
    SET_LOG(LOG_NOTICE, "read_xml_settings: found one byte encoding: %d\n", one_byte ? 1 : 0);
  if (kind == doc_kind::dyn_languages) {
    load_custom_texts(root);
  } else if (kind == doc_kind::replacement_plan) {
    if (host_ != nullptr) {
      str text = host_->read_replacement_plan(root);
      if (!loading && !text.equals(replacement_plan_text, true)) replacement_plan_stored = 0;
      replacement_plan_text = text;
    }
  }
  for (auto it = root.GetChildList().begin(); it.valid(); ++it) {
    xml_tree& child = *it;
    switch (kind) {
      case doc_kind::setting_files: read_setting_file_list(child, one_byte); break;
      case doc_kind::container: read_xml_settings(child); break;
      case doc_kind::phone_settings: read_phone_setting(child, one_byte); break;
      case doc_kind::network_settings: read_network_setting(child, one_byte); break;
      case doc_kind::function_keys: read_function_key(child, one_byte); break;
      case doc_kind::phone_book: read_tbook_item(child, one_byte); break;
      case doc_kind::dial_plan: read_dialplan_template(child, one_byte); break;
      case doc_kind::gui_languages: read_language_entry(child, one_byte, true); break;
      case doc_kind::web_languages: read_language_entry(child, one_byte, false); break;
      case doc_kind::firmware_settings: read_firmware_setting(child, one_byte); break;
      case doc_kind::uploads: read_upload_list(child, one_byte); break;
      case doc_kind::debug_settings: read_debug_setting(child, one_byte); break;
      case doc_kind::certificates: read_certificate_entry(child, one_byte); break;
      default: break;
    }
  }
  if (kind == doc_kind::phone_book && book != nullptr) host_->tbook_straiten();
  if (kind == doc_kind::setting_files && host_ != nullptr) {
    list<WebUri>* fetch = host_->provisioning_fetch_list();
    if (fetch != nullptr && !fetch->empty() && !(fetch->back() == host_->provisioning_fetch_end_marker()))
      fetch->push_back(host_->provisioning_fetch_end_marker());
  }
  return 1;
}

void settings::read_phone_setting(xml_tree& child, bool one_byte) {
  str name = child.GetTagName();
  if (name.empty()) return;
  str idx = child.GetAttribute("idx", one_byte);
  str value = value_of(child, one_byte);
  str perm = child.GetAttribute("perm", one_byte);
  bool marked = child.GetAttribute("c", one_byte).to_int(0) != 0;
  bool has_i = child.HasAttribute("i");
  bool has_j = child.HasAttribute("j");
  str i_text = child.GetAttribute("i", one_byte);
  str j_text = child.GetAttribute("j", one_byte);
  str value_attr = child.GetAttribute("value", one_byte);

  if (name == "mac" || name == "random_seed" || name == "sip_port" || name == "firmware") return;
  if (!loading && name == "firmware_version") return;
  if (loading) {
    if (name == "message_led_other") {
      led_migration_pending = true;
      message_led_other_off = !parse_bool(value, true);
    } else if (name == "show_line_info") {
      show_line_info_seen = true;
      show_line_info_value = value;
    } else if (name == "vlan") {
      pending_vlan = true;
      pending_vlan_value = value;
    } else if (name == "headset_device") {
      pending_headset_device = true;
      pending_headset_device_value = value;
    }
  }
  list<presence_activity>* activities = host_ != nullptr ? host_->presence_activities() : nullptr;
  list<presence_role>* roles = host_ != nullptr ? host_->presence_roles() : nullptr;
  if ((name == "roles" || name == "activities") && activities != nullptr && roles != nullptr) {
    if (name == "roles") roles->clear(); else activities->clear();
    for (auto it = child.GetChildList().begin(); it.valid(); ++it) {
      if (it->GetTagName() == "activity" && name == "activities") {
        activities->push_back({it->GetAttribute("id", one_byte), it->GetAttribute("default", one_byte),
                               it->GetAttribute("available", one_byte), it->GetText(one_byte)});
      } else if (it->GetTagName() == "role" && name == "roles") {
        roles->push_back({it->GetAttribute("id", one_byte), it->GetAttribute("default", one_byte),
                          it->GetText(one_byte)});
      }
    }
  }
  if (read_special_setting(child, name, value, perm, one_byte ? 1 : 0, idx, !marked)) return;

  if (!idx.empty()) {
    int id = find_array_setting(name);
    if (id == aid::no_array_setting) return;
    setting_value* e = arrays_[id].element(idx.to_int(0));
    if (e == nullptr) return;
    read_one_array_setting(*e, value, perm, name + idx, id, idx.to_int(0), !marked);
  } else if (has_i && has_j) {
    int id = i_text.to_int(0);
    if (id < 0 || id >= kArraySettingCount) return;
    array_setting& a = arrays_[id];
    int offset = j_text.to_int(0);
    if (offset < 0 || offset >= a.end - a.first) return;
    read_one_array_setting(*a.element(a.first + offset), value_attr, perm, name, id, a.first + offset,
                           !marked);
  } else if (has_j) {
    int id = find_array_setting(name);
    if (id == aid::no_array_setting) return;
    int index = j_text.to_int(0);
    setting_value* e = arrays_[id].element(index);
    if (e == nullptr) return;
    read_one_array_setting(*e, value_attr, perm, name + j_text, id, index, !marked);
  } else if (has_i) {
    int id = i_text.to_int(0);
    if (id < 0 || id >= kScalarSettingCount) return;
    read_one_setting(scalars_[id], value_attr, perm, name, id, !marked);
  } else {
    int id = find_setting(name);
    if (id == sid::no_setting) return;
    read_one_setting(scalars_[id], value.empty() ? value_attr : value, perm, name, id, !marked);
  }
}

void settings::read_network_setting(xml_tree& child, bool one_byte) {
  str name = child.GetTagName();
  if (name.empty()) return;
  str value = child.GetText(one_byte);
  if (value.empty()) value = child.GetAttribute("value", one_byte);
  str perm = child.GetAttribute("perm", one_byte);
  if (is_ip_setting_by_name(name)) normalize_ip_value(value);
  if (name == "random_seed") {
    seed_random(value);
    return;
  }
  if (name == "ip_adr") {
    str address, prefix;
    value.split_at("/", address, prefix);
    if (address.count_char(':') < 2) {
      address_mode = 1;
    } else {
      address_mode = 2;
      value = str("[") + address.trim("[]") + "]";
    }
  }
  set_by_name_with_perm(name, value, perm, true);
}

void settings::read_function_key(xml_tree& child, bool one_byte) {
  if (child.GetTagName().empty()) return;
  str idx = child.GetAttribute("idx", one_byte);
  str j = child.GetAttribute("j", one_byte);
  int k = -1;
  str definition;
  if (child.HasAttribute("idx") && idx.to_int(0) >= 0 && idx.to_int(0) < 138) {
    k = idx.to_int(0);
    definition = value_of(child, one_byte);
  } else if (child.HasAttribute("j") && j.to_int(0) >= 0 && j.to_int(0) < 138) {
    k = j.to_int(0);
    definition = child.GetAttribute("value", one_byte);
  } else {
    return;
  }
  str perm = child.GetAttribute("perm", one_byte);
  auto unmarked = [&child, one_byte](const char* attr) {
    return child.GetAttribute(attr, one_byte).to_int(0) == 0;
  };
  read_one_array_setting(*arrays_[aid::fkey_label].element(k), child.GetAttribute("label", one_byte), perm,
                         str(), aid::fkey_label, k, unmarked("cl"));
  read_one_array_setting(*arrays_[aid::fkey_context].element(k), child.GetAttribute("context", one_byte),
                         perm, str(), aid::fkey_context, k, unmarked("cc"));
  read_one_array_setting(*arrays_[aid::fkey].element(k), definition, perm, str(), aid::fkey, k,
                         unmarked("c"));
}

void settings::read_firmware_setting(xml_tree& child, bool one_byte) {
  if (child.GetTagName() != "firmware") return;
  str value = child.GetText(one_byte);
  if (value.empty()) value = child.GetAttribute("value", one_byte);
  WebUri url(value, true, true);
  if (host_ != nullptr && host_->provisioning_replacements(url, 0))
    read_one_setting(scalars_[sid::firmware], url.ToString(), str(), str(), sid::firmware, true);
}

void settings::read_debug_setting(xml_tree& child, bool one_byte) {
  str name = child.GetTagName();
  int id = find_setting(name);
  if (name.empty() || id == sid::no_setting) return;
  str value = child.GetText(one_byte);
  if (value.empty()) value = child.GetAttribute("value", one_byte);
  read_one_setting(scalars_[id], value, str(), str(), id, true);
}

void settings::read_setting_file_list(xml_tree& child, bool one_byte) {
  const str& tag = child.GetTagName();
  if (tag == "file") {
    WebUri url(child.GetAttribute("url", one_byte), true, true);
    if (!url.IsSet()) return;
    list<WebUri>* fetch = host_ != nullptr ? host_->provisioning_fetch_list() : nullptr;
    if (fetch == nullptr) return;
    if (!fetch->empty() && fetch->back() == host_->provisioning_fetch_end_marker()) fetch->pop_back();
    if (host_->provisioning_replacements(url, 0)) {
      SET_LOG(LOG_NOTICE, "read_setting_file_list: added URL: %s\n", url.ToString().c_str());
      fetch->push_back(url);
    }
  } else if (tag == "param-map") {
    WebUri url(child.GetAttribute("url", one_byte), true, true);
    if (!url.IsSet()) return;
    SET_LOG(LOG_NOTICE, "Queueing in fetch of TR069 parameter mapping from %s\n", url.ToString().c_str());
    if (host_ != nullptr) host_->add_upload(url, UploadType::parammap);
  }
}

void settings::read_upload_list(xml_tree& child, bool one_byte) {
  if (child.GetTagName() != "file") return;
  WebUri url(child.GetAttribute("url", one_byte), true, true);
  if (!uri_is_usable(url)) return;
  str type_text = child.GetAttribute("type", one_byte);
  if (host_ == nullptr) return;
  UploadType type = type_text.empty() ? UploadType::tmp : host_->upload_type(type_text);
  if (type == UploadType::End || type == UploadType::MaxUploadType) {
    SET_LOG(LOG_ALERT, "read_upload_list: Data upload type >%s< not supported !\n", type_text.c_str());
    return;
  }
  SET_LOG(LOG_NOTICE, "read_upload_list: Found data upload type >%s< !\n", type_text.c_str());
  if (type == UploadType::moh && url == WebUri(get_value(sid::upload_moh), true, true)) {
    SET_LOG(LOG_NOTICE, "read_upload_list: No action required, URL already known >%s< !\n",
            url.ToString().c_str());
    return;
  }
  SET_LOG(LOG_NOTICE, "Queueing in fetch of upload (%s) from %s\n", type_text.c_str(),
          url.ToString().c_str());
  host_->add_upload(url, type);
}

void settings::read_certificate_entry(xml_tree& child, bool one_byte) {
  if (child.GetTagName() != "certificate") return;
  WebUri url(child.GetAttribute("url", one_byte), true, true);
  if (!url.IsSet()) return;
  SET_LOG(LOG_NOTICE, "Queueing in fetch of certificates from %s\n", url.ToString().c_str());
  if (host_ != nullptr) host_->add_upload(url, UploadType::certificates);
}

void settings::read_language_entry(xml_tree& child, bool one_byte, bool gui_list) {
  if (host_ == nullptr || child.GetTagName() != "language") return;
  str name = child.GetAttribute("name", one_byte);
  str url = child.GetAttribute("url", one_byte);
  if (name.empty() || url.empty()) return;
  list<str>* names_ptr = host_->language_names(gui_list);
  list<str>* urls_ptr = host_->language_urls(gui_list);
  if (names_ptr == nullptr || urls_ptr == nullptr) return;
  list<str>& names = *names_ptr;
  list<str>& urls = *urls_ptr;
  bool known = false;
  for (auto it = urls.begin(); it.valid(); ++it)
    if (*it == url) known = true;
  if (known) {
    SET_LOG(LOG_INFO, gui_list ? "Skipping gui lang from remote site: %s, it's already there locally!\n"
                               : "Skipping web lang from remote site: %s, it's already there locally!\n",
            url.c_str());
  } else {
    SET_LOG(LOG_INFO, gui_list ? "Adding gui lang from remote site:%s,%s.\n"
                               : "Adding web lang from remote site:%s,%s.\n",
            name.c_str(), url.c_str());
    names.push_back(name);
    urls.push_back(url);
    host_->languages_added();
  }
  host_->set_language_count(gui_list, names.count());
}

void settings::load_custom_texts(xml_tree& root) {
  custom_texts.LoadTree(root, XmlMapNames("dyn-languages", "Entry", "Key", "Value"));
}
