// The settings documents: phone settings, function keys, firmware, the VLAN
// file and the CSTA settings entries.

#include "settings/presence_lists.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"
#include "xml/xml_tree.h"

namespace {

const char* const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

bool is_xml_valued_scalar(int id) {
  return id == sid::action_received_subscr_notify_url ||
         (id >= sid::idle_ok_key_action && id <= sid::idle_right_key_action) ||
         (id >= sid::dkey_record && id <= sid::dkey_dnd) ||
         (id >= sid::gui_fkey1 && id <= sid::gui_fkey4);
}

bool is_xml_valued_array(int id) {
  return id == aid::fkey || id == aid::user_event_list_uri ||
         id == aid::general_purpose_xml_descriptions;
}

bool perm_is_plain(const str& perm) { return perm.empty() || perm == "RW"; }

const char* changed_attribute(bool with_header, int is_default) {
  return with_header && !is_default ? " c=\"1\"" : "";
}

// One setting's element, "<name[ idx="k"] perm=...[ c="1"]>value</name>",
// appended in place.
void append_setting_element(str& out, const str& name, const int* index, const str& quoted_perm,
                            const char* changed, const str& value_text) {
  out.append('<');
  out.append(name);
  if (index != nullptr) {
    out.append(" idx=\"", 6);
    out.append_decimal(*index);
    out.append('"');
  }
  out.append(" perm=", 6);
  out.append(quoted_perm);
  out.append(changed);
  out.append('>');
  out.append(value_text);
  out.append("</", 2);
  out.append(name);
  out.append(">\r\n", 3);
}

}  // namespace

str settings::xml_value_text(const str& value, int id, bool is_array) {
  bool xml_valued = is_array ? is_xml_valued_array(id) : is_xml_valued_scalar(id);
  if (xml_valued && (value.starts_with("<", true) ||
                     (setting_has_macro(value) && value.substr(1).starts_with("<", true)))) {
    xml_tree tree;
    tree.SetInnerXml(value);
    return str("\n") + tree.ToString(false);
  }
  return xml_escape(value, false, false, true);
}

str settings::write_phone_settings_xml(bool with_header, bool skip_defaults, bool mask_secrets) {
  str out;
  if (with_header) out += kXmlDeclaration;
  out += "<phone-settings e=\"2\">\r\n";
  int count = 0;
  const scalar_descriptor* table = scalar_descriptors(count);
  for (int i = 0; i < count; ++i) {
    int id = table[i].id;
    if (id == sid::mac || id == sid::sip_port || id == sid::outgoing_identity) continue;
    const setting_value& r = scalars_[id];
    // Most settings keep their defaults: those are passed over first.
    if (skip_defaults && r.is_default && (!with_header || perm_is_plain(r.perm))) continue;
    str value = r.value;
    if (is_ip_setting(id)) normalize_ip_value(value);
    if (mask_secrets && is_masked_name(r.name) && !value.empty()) value = kHiddenSecret;
    append_setting_element(out, r.name, nullptr, xml_quote_attribute(r.perm),
                           changed_attribute(with_header, r.is_default), xml_value_text(value, id, false));
  }
  const array_descriptor* arrays = array_descriptors(count);
  for (int i = 0; i < count; ++i) {
    int id = arrays[i].id;
    if (id == aid::fkey || id == aid::fkey_context || id == aid::fkey_label) continue;
    array_setting& a = arrays_[id];
    for (int k = a.first; k < a.end; ++k) {
      const setting_value& e = *a.element(k);
      // The default test first: it passes over most elements.
      if (skip_defaults && e.is_default && (!with_header || perm_is_plain(e.perm))) continue;
      const bool skippable = skip_defaults && (!with_header || perm_is_plain(e.perm));
      str value = e.value;
      if (is_ip_array_setting(id)) normalize_ip_value(value);
      if (skippable && value.empty() && e.name.starts_with("callrecord", true)) continue;
      if (mask_secrets && is_masked_name(e.name) && !value.empty()) value = kHiddenSecret;
      append_setting_element(out, a.name, &k, xml_quote_attribute(e.perm),
                             changed_attribute(with_header, e.is_default), xml_value_text(value, id, true));
    }
  }
  bool telepo = false;
  for (int n = 1; n <= kIdentityCount; ++n)
    if (get_array_value(aid::user_server_type, n) == "telepo") telepo = true;
  list<presence_activity>* activities = host_ != nullptr ? host_->presence_activities() : nullptr;
  list<presence_role>* roles = host_ != nullptr ? host_->presence_roles() : nullptr;
  if (telepo && activities != nullptr && roles != nullptr) {
    if (!activities->empty()) {
      out += "<activities>\r\n";
      for (auto it = activities->begin(); it.valid(); ++it)
        out += str::format("<activity id=%s default=%s available=%s>%s</activity>\r\n",
                           xml_quote_attribute(it->id), xml_quote_attribute(it->def),
                           xml_quote_attribute(it->available), xml_escape(it->text, false, false, false));
      out += "</activities>";
    }
    if (!roles->empty()) {
      out += "\r\n<roles>\r\n";
      for (auto it = roles->begin(); it.valid(); ++it)
        out += str::format("<role id=%s default=%s>%s</role>\r\n", xml_quote_attribute(it->id),
                           xml_quote_attribute(it->def), xml_escape(it->text, false, false, false));
      out += "</roles>\r\n";
    }
  }
  out += "</phone-settings>\r\n";
  return out;
}

str settings::write_function_keys_xml(bool with_header, bool skip_defaults) {
  str out;
  if (with_header) out += kXmlDeclaration;
  out += "<functionKeys e=\"2\">\r\n";
  array_setting& keys = arrays_[aid::fkey];
  array_setting& contexts = arrays_[aid::fkey_context];
  array_setting& labels = arrays_[aid::fkey_label];
  for (int k = 0; k < keys.end - keys.first; ++k) {
    int i = keys.first + k;
    const setting_value& key = *keys.element(i);
    const setting_value* context = contexts.element(i);
    const setting_value* label = labels.element(i);
    str value = key.value.trim(StrConst::kWhiteSpace);
    bool context_default = context == nullptr || context->is_default;
    bool label_default = label == nullptr || label->is_default;
    str marks;
    if (with_header) {
      if (!key.is_default) marks += " c=\"1\"";
      if (!context_default) marks += " cc=\"1\"";
      if (!label_default) marks += " cl=\"1\"";
    }
    if (skip_defaults && key.is_default && context_default && label_default &&
        (!with_header || perm_is_plain(key.perm)))
      continue;
    out += str::format("<%s idx=\"%d\" context=%s label=%s perm=%s%s>%s</%s>\r\n", keys.name, i,
                       xml_quote_attribute(context ? context->value : str()),
                       xml_quote_attribute(label ? label->value : str()), xml_quote_attribute(key.perm),
                       marks, xml_value_text(value, aid::fkey, true), keys.name);
  }
  out += "</functionKeys>\r\n";
  return out;
}

str settings::write_firmware_settings_xml(bool with_header) {
  const setting_value& r = scalars_[sid::firmware];
  str out;
  if (with_header) out += kXmlDeclaration;
  out += str::format("<firmware-settings e=\"2\">\r\n<%s perm=%s>%s</%s>\r\n</firmware-settings>\r\n",
                     r.name, xml_quote_attribute(r.perm), xml_escape(r.value, false, false, false), r.name);
  return out;
}

str settings::write_extra_xml(bool with_header) {
  str id_text = get_value(sid::vlan_id).trim();
  str qos_text = get_value(sid::vlan_qos).trim();
  if (id_text.empty() || !id_text.is_number()) return str();
  int id = id_text.to_int(0);
  if (id < 1 || id > 4094) return str();
  int qos = 5;
  if (!qos_text.empty() && qos_text.is_number()) {
    int q = qos_text.to_int(0);
    if (q >= 0 && q <= 7) qos = q;
  }
  str perm = xml_quote_attribute(scalars_[sid::vlan_id].perm);
  str out;
  if (with_header) out += kXmlDeclaration;
  str pair_text = str(id, 0) + " " + str(qos, 0);
  out += "<phone-settings e=\"2\">\r\n";
  out += str::format("<%S perm=%s>%s</%S>\r\n", "vlan", perm, xml_escape(pair_text, false, false, false), "vlan");
  out += str::format("<%S perm=%s>%s</%S>\r\n", "vlan_qos", perm,
                     xml_escape(str(qos, 0), false, false, false), "vlan_qos");
  out += str::format("<%S perm=%s>%s</%S>\r\n", "vlan_id", perm,
                     xml_escape(str(id, 0), false, false, false), "vlan_id");
  out += "</phone-settings>\r\n";
  return out;
}

str settings::csta_setting_entry(const str& name, const str& value) {
  return str::format(
      "   <csta:Setting>\r\n    <csta:name>\r\n     %s\r\n    </csta:name>\r\n    <csta:value>\r\n     %s    \r\n    </csta:value>\r\n   </csta:Setting>\r\n",
      name, xml_escape(value, false, false, false));
}

str settings::csta_scalar_entry(int id) {
  return csta_setting_entry(scalars_[id].name, scalars_[id].value);
}

str settings::csta_array_entry(int id) {
  str out;
  array_setting& a = arrays_[id];
  for (int k = a.first; k < a.end; ++k) out += csta_setting_entry(a.element(k)->name, a.element(k)->value);
  return out;
}

str settings::csta_settings_xml() {
  str out;
  for (int id : {sid::mac, sid::phone_type, sid::firmware_version, sid::use_hidden_tags})
    out += csta_scalar_entry(id);
  for (int id : {aid::user_name, aid::user_realname, aid::user_host}) out += csta_array_entry(id);
  for (int id : {sid::action_incoming_url, sid::action_outgoing_url, sid::action_connected_url,
                 sid::action_disconnected_url, sid::action_hold, sid::action_unhold, sid::action_transfer,
                 sid::action_blind_transfer, sid::action_attended_transfer, sid::action_offhook_url,
                 sid::action_onhook_url, sid::action_missed_url, sid::action_prism_url,
                 sid::action_firewall_test})
    out += csta_scalar_entry(id);
  return out;
}
