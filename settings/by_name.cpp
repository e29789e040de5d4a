// Access by name, listings, the changed-settings report, factory reset, the
// dial-plan form fields and the clock.

#include <sys/time.h>

#include <cerrno>
#include <cstring>

#include "core/files.h"
#include "platform/platform.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"
#include "settings/stored_files.h"

void split_indexed_name(const str& name, str& base, str& index) {
  if (name.empty()) {
    base = str();
    index = str();
    return;
  }
  int n = name.length();
  if (name[n - 1] == ']') {
    int open = name.rfind("[");
    if (open >= 0) {
      base = name.substr(0, open);
      index = name.substr(open + 1, n - open - 2);
      return;
    }
  }
  int i = n;
  while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
  if (i <= 1) return;  // all digits, or one character and digits
  base = name.substr(0, i);
  index = name.substr(i);
}

namespace {

// The array and index a name addresses: the whole name as a base name with
// the default index, else the name split into base and index.
int array_of_name(const settings& set, const str& name, int default_index, int& index) {
  int id = set.find_array_setting(name);
  index = default_index;
  if (id == aid::no_array_setting) {
    str base, idx;
    split_indexed_name(name, base, idx);
    id = set.find_array_setting(base);
    index = idx.to_int(0);
  }
  return id;
}

}  // namespace

bool settings::get_by_name(const str& name, str& out, int default_index, bool allow_secret) {
  int id = find_setting(name);
  if (id != sid::no_setting) {
    if (!is_masked_name(name) || allow_secret) out = get_value(id);
    return true;
  }
  int index = 0;
  int aid_ = array_of_name(*this, name, default_index, index);
  if (aid_ == aid::no_array_setting) return false;
  if (is_masked_name(arrays_[aid_].name) && !allow_secret) {
    out = str();
    return true;
  }
  out = get_array_value(aid_, index);
  return true;
}

bool settings::set_by_name(const str& name, const str& value, int default_index) {
  int id = find_setting(name);
  if (id != sid::no_setting) {
    set_value(id, value);
    return true;
  }
  int index = 0;
  int aid_ = array_of_name(*this, name, default_index, index);
  if (aid_ == aid::no_array_setting) return false;
  set_array_value(aid_, index, value);
  return true;
}

str settings::get_value_by_name(const str& name, bool allow_secret) {
  int id = find_setting(name);
  str value;
  bool found = false;
  if (id != sid::no_setting) {
    value = get_value(id);
    found = true;
  } else {
    str base, idx;
    split_indexed_name(name, base, idx);
    int aid_ = find_array_setting(base);
    if (aid_ != aid::no_array_setting) {
      value = get_array_value(aid_, idx.to_int(0));
      found = true;
    }
  }
  if (!found) {
    SET_LOG(LOG_NOTICE, "Parameter %s not found\n", name.c_str());
    return str();
  }
  if (!allow_secret && is_masked_name(name) && !value.empty()) return kHiddenSecret;
  return value;
}

void settings::toggle_by_name(const str& name) {
  str text;
  if (!get_by_name(name, text, -1, false)) return;
  set_by_name(name, parse_bool(text, true) ? StrConst::kOff : StrConst::kOn, -1);
}

namespace {

// The text escaped for HTML by the host's web server; as it is without one.
str html_text(settings_host* host, const str& text) { return host != nullptr ? host->html_escape(text, false) : text; }

str listing_line(settings_host* host, const setting_value& r, bool html) {
  char marker = !r.readable ? '#' : (r.writable ? '!' : '&');
  str line = r.name;
  line += marker;
  line += ": ";
  if (settings::is_masked_name(r.name)) {
    if (!r.value.empty()) line += kHiddenSecret;
  } else {
    line += html ? html_text(host, r.value) : r.value;
  }
  line += "\r\n";
  return line;
}

const char* const kHtmlBreak = "<br>";

}  // namespace

str settings::dump_html() {
  str out;
  if (!store_timer.armed()) {
    auto breaks = [&out](int n) {
      for (int i = 0; i < n; ++i) out += kHtmlBreak;
    };
    if (!dialplan_stored) {
      out += html_text(host_, get_web_text(wlang_changed_dialplan_msg));
      breaks(3);
    }
    if (tbook_changed) {
      out += html_text(host_, get_web_text(wlang_changed_tbook_msg));
      breaks(3);
    }
    if (!replacement_plan_stored) {
      out += html_text(host_, get_web_text(wlang_replacement_dialp));
      breaks(3);
    }
    if (!config_stored || !fkeys_stored) {
      out += html_text(host_, get_web_text(wlang_changed_settings_header));
      breaks(2);
      out = str::format("<b>%s</b>", out);
      int count = 0;
      const scalar_descriptor* table = scalar_descriptors(count);
      for (int i = 0; i < count; ++i) {
        const setting_value& r = scalars_[table[i].id];
        if (r.changed) out += listing_line(host_, r, true) + kHtmlBreak;
      }
      const array_descriptor* arrays = array_descriptors(count);
      for (int i = 0; i < count; ++i) {
        array_setting& a = arrays_[arrays[i].id];
        for (int k = a.first; k < a.end; ++k)
          if (a.element(k)->changed) out += listing_line(host_, *a.element(k), true) + kHtmlBreak;
      }
    }
  }
  if (out.empty()) out = get_web_text(wlang_no_changed_settings_msg);
  return out;
}

str settings::dump_xml(bool as_xml, bool html, bool short_form) {
  if (as_xml) {
    str out("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<settings>\r\n");
    out += write_phone_settings_xml(false, short_form, true);
    if (!short_form) out += write_firmware_settings_xml(false);
    out += write_function_keys_xml(false, short_form);
    out += write_tbook_xml(false);
    if (!short_form) out += write_dialplan_xml(false);
    out += "</settings>\r\n";
    return out;
  }
  str out;
  int count = 0;
  const scalar_descriptor* table = scalar_descriptors(count);
  for (int i = 0; i < count; ++i) out += listing_line(host_, scalars_[table[i].id], html);
  const array_descriptor* arrays = array_descriptors(count);
  for (int i = 0; i < count; ++i) {
    array_setting& a = arrays_[arrays[i].id];
    for (int k = a.first; k < a.end; ++k) out += listing_line(host_, *a.element(k), html);
  }
  return out;
}

void settings::factory_reset(bool keep_settings) {
  store_timer.stop();
  store_retry_timer_.stop();
  if (host_ != nullptr) {
    host_->tbook_delete_all();
    host_->clear_dialplan();
  }
  if (!keep_settings) reset_to_defaults(str());
  if (host_ != nullptr) host_->reset_certificates();
  // The good copies go with the files, so that none brings back what was
  // reset.
  write_stored_file("/qeltconfig/config.xml", file_read("/qeltconfig/defaults.xml"));
  for (const char* path : {"/qeltconfig/fkeys.xml", "/qeltconfig/firmware.xml", "/qeltconfig/tbook.xml",
                           "/qeltconfig/dialplan.xml"})
    write_stored_file(path, str());
  file_remove("/qeltconfig/lldp_settings.txt");
  write_file("/tmp/network.xml", str());
  file_remove("/qeltconfig/param_map.xml");
}

void settings::set_dial_plan_part(const str& field, const str& value) {
  // user_dp_exp<identity>_<part>
  str head, part_text;
  if (!field.split_at("_", head, part_text, true)) return;
  str base, identity_text;
  split_indexed_name(head, base, identity_text);
  if (identity_text.empty() || !identity_text.is_number() || !part_text.is_number()) return;
  int id = find_array_setting(base);
  if (id == aid::no_array_setting) return;
  int identity = identity_text.to_int(0);
  int part = part_text.to_int(0);
  str old = get_array_value(id, identity);
  str text = old;
  bool lead_blank = text.starts_with(" ", true);
  if (lead_blank) text = text.substr(1);
  auto word = [&text](int i) { return text.field(i, ' '); };
  str w0 = lead_blank ? str() : word(0);
  str w1 = lead_blank ? word(0) : word(1);
  str w2 = lead_blank ? word(1) : word(2);
  str e0 = word(0);
  str e1 = word(1);
  if (part == 0) {
    if (parse_bool(value, false)) {
      w0 = "ENUM";
    } else if (w0 != "ENUM") {
      w1 = e0;
      w2 = e1;
      w0 = str();
    } else {
      w0 = str();
    }
  } else if (part == 1) {
    w1 = value;
    if (w0.empty()) w2 = e1;
  } else if (part == 2) {
    w2 = value;
    if (w0.empty()) w1 = e0;
  } else {
    return;
  }
  str updated = w0 + " " + w1 + " " + w2;
  if (updated != old) {
    set_array_value(id, identity, updated);
    if (w0 == "ENUM" && !w1.empty() && !w2.empty()) {
      str host = host_ != nullptr ? host_->sip_host_of(get_array_value(aid::user_host, identity)) : str();
      set_array_value(aid::user_dp_str, identity, settings_preset_dial_plan(w1, w2, host));
    }
  }
}

void settings::set_system_time(unsigned long seconds_since_1900) {
  struct timeval tv = {};
  tv.tv_sec = static_cast<time_t>(seconds_since_1900 - 2208988800UL);
  if (platform::host_mode()) {
    SET_LOG(LOG_NOTICE, "set_system_time: host mode, clock left alone\n");
  } else if (settimeofday(&tv, nullptr) != 0) {
    int e = errno;
    SET_LOG(LOG_WARN, "settimeofday() failed: %s (%d)\n", strerror(e), e);
  }
  if (host_ != nullptr) host_->system_time_set();
}
