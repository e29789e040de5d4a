// Writing settings: normalising, permissions, the unchanged-value shortcut,
// the administrator login and confirmation, the boot-loader lock and the
// change tracking.

#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"

const str kHiddenSecret("********");

namespace {

const str kDefaultAccessCode("7391");

constexpr int kIpScalars[] = {sid::setting_server, sid::ip_adr,      sid::netmask,
                              sid::update_server,  sid::dns_server1, sid::dns_server2,
                              sid::gateway,        sid::ntp_server,  sid::ctlserver1,
                              sid::http_proxy,     sid::sip_proxy,   sid::syslog_server,
                              sid::ldap_server,    sid::emergency_proxy, sid::ocip_server};

const char* const kPasswordNames[] = {
    "auth_pass",      "admin_mode_password",        "admin_mode_password_confirm",
    "keyboard_lock_pw", "uboot_lock",               "ldap_password",
    "http_pass",      "http_proxy_pass",            "ocip_password",
    "ieee8021x_eap_md5_password", "tftp_secret",    "provisioning_default_key", "tr69_acs_passwd",
    "tr69_cnr_pass",  "http_client_pass",
};

// Secrets kept besides the passwords: hashes of credentials and tokens.
const char* const kSecretNames[] = {"http_client_hash", "http_proxy_hash"};
const char* const kSecretPrefixes[] = {"user_hash", "cc_token"};

}  // namespace

bool is_never_stored(int id) {
  return id == sid::mac || id == sid::sip_port || id == sid::outgoing_identity;
}

bool is_fkey_file_array(int id) {
  return id == aid::fkey || id == aid::fkey_context || id == aid::fkey_label || id == 122 ||
         id == 123;
}

bool settings::is_ip_setting(int id) {
  for (int i : kIpScalars)
    if (i == id) return true;
  return false;
}

bool settings::is_ip_array_setting(int id) { return id == aid::user_host || id == aid::stun_server; }

bool settings::is_ip_setting_by_name(const str& name) const {
  int id = find_setting(name);
  return id != sid::no_setting && is_ip_setting(id);
}

void settings::normalize_ip_value(str& text) {
  if (text.empty()) return;
  str head, rest;
  int cut = text.find_first_of(":; ");
  if (cut < 0) {
    head = text;
  } else {
    head = text.substr(0, cut);
    rest = text.substr(cut);
  }
  int n[4];
  for (int i = 0; i < 4; ++i) {
    str f = head.field(i, '.');
    n[i] = f.to_int(-1);
    if (n[i] < 0 || n[i] > 255) return;
  }
  text = str::format("%d.%d.%d.%d", n[0], n[1], n[2], n[3]) + rest;
}

bool settings::is_password_name(const str& name) {
  if (name.length() >= 9 && name.left(9) == "user_pass") return true;
  if (name.length() >= 13 && name.left(13) == "auth_tmp_pass") return true;
  if (name.length() >= 17 && name.left(17) == "user_tlsdsk_store") return true;
  for (const char* p : kPasswordNames)
    if (name == p) return true;
  return false;
}

bool settings::is_masked_name(const str& name) {
  if (is_password_name(name)) return true;
  if (name == "admin_mode_login" || name == "webserver_cert" || name == "tls_default_cert") return true;
  for (const char* p : kSecretNames)
    if (name == p) return true;
  for (const char* p : kSecretPrefixes) {
    int n = static_cast<int>(__builtin_strlen(p));
    if (name.length() >= n && name.left(n) == p) return true;
  }
  return false;
}

void settings::write_record(setting_value& record, const str& value) {
  record.value = value;
  ++writes_;
}

void settings::set_value(int id, const str& value_in, bool force, bool defer, bool no_store) {
  if (id < 0 || id >= kScalarSettingCount) return;
  setting_value& r = scalars_[id];
  str value = normalize_key_names(value_in);
  if (is_ip_setting(id)) normalize_ip_value(value);
  if (!force_write && !force && !r.writable) {
    SET_LOG(LOG_ERROR, "Writing to parameter %s is not permitted\n", r.name.c_str());
    return;
  }
  if (!setting_has_macro(value)) value = validate_value(id, value);
  bool unchanged = value.equals(r.value, true) ||
                   (setting_has_macro(r.value) && value.equals(r.last_value, true));
  if (unchanged && !force_write && id != sid::admin_mode_login &&
      id != sid::admin_mode_password_confirm)
    return;
  if (value == kHiddenSecret) return;

  if (id == sid::admin_mode_login) {
    if (!value.empty()) {
      // Exact comparison: the login is a password.
      if (value.equals(get_value(sid::admin_mode_password), true) &&
          !parse_bool(get_value(sid::admin_mode), false))
        set_bool(sid::admin_mode, true);
      write_record(r, str());
      r.is_default = 0;
    }
    return;
  }
  if (id == sid::admin_mode_password_confirm) {
    // A confirmation that is empty or does not match refuses the password
    // change it confirms: the password written before it is taken back.
    if (value.empty() || !value.equals(get_value(sid::admin_mode_password), true)) {
      SET_LOG(LOG_ERROR, "admin_mode_password_confirm: confirmation does not match, password unchanged\n");
      if (admin_password_unconfirmed_) {
        setting_value& p = scalars_[sid::admin_mode_password];
        write_record(p, previous_admin_password_);
        p.last_value = previous_admin_password_;
        p.is_default = previous_admin_password_default_;
      }
    }
    admin_password_unconfirmed_ = false;
    return;
  }
  if (id == sid::uboot_lock) {
    if (!value.empty()) lock_uboot(value);
    write_record(r, str());
    return;
  }
  if (value.equals(r.value, true)) return;

  key_definition_hook(id, -1, false, value);
  if (id == sid::admin_mode_password) {
    previous_admin_password_ = r.value;
    previous_admin_password_default_ = r.is_default;
    admin_password_unconfirmed_ = true;
  }
  write_record(r, value);
  r.is_default = 0;
  if (!loading && !no_store && !is_never_stored(id)) {
    config_stored = 0;
    r.changed = 1;
    ++marked_changes_;
    if (host_ != nullptr && host_->wizard_running()) RequestStoreToFlash(true);
  }
  if (defer) {
    if (need_reboot_pending || (!loading && id != sid::setting_server && r.need_reboot))
      need_reboot_pending = 1;
    SET_LOG(LOG_DEBUG2, "Set: %s = '%s', set.need_apply: %d, finished: %d, need reboot to apply: %d\n",
            r.name.c_str(), log_value(r.name, value).c_str(), r.need_reboot, finished,
            need_reboot_pending);
  } else {
    apply_value(id, value);
  }
}

str settings::check_array_value(int id, int index, const str& value) {
  if (setting_has_macro(value) || id != aid::hide_identity) return value;
  bool hide = parse_bool(value, true) || !parse_bool(get_array_value(aid::is_voice_identity, index), true);
  return hide ? StrConst::kTrue : StrConst::kFalse;
}

void settings::set_array_value(int id, int index, const str& value_in, bool force, bool defer,
                               bool no_store) {
  if (id < 0 || id >= kArraySettingCount) return;
  array_setting& a = arrays_[id];
  str value = normalize_key_names(value_in);
  if (is_ip_array_setting(id)) normalize_ip_value(value);
  // The placeholder a listing shows for a secret keeps the secret.
  if (value == kHiddenSecret && is_masked_name(a.name)) return;
  value = check_array_value(id, index, value);
  setting_value* e = a.element(index);
  if (e == nullptr) {
    SET_LOG(LOG_ERROR, "cannot change setting %s[%d] - index must be >= %d and < %d\n",
            a.name.c_str(), index, a.first, a.end);
    return;
  }
  if (!force_write && !force && !e->writable && id != aid::user_pass) {
    SET_LOG(LOG_ERROR, "Writing to parameter %s is not permitted\n", e->name.c_str());
    return;
  }
  if (value.equals(e->value, true) ||
      (setting_has_macro(e->value) && value.equals(e->last_value, true)))
    return;
  key_definition_hook(id, index, true, value);
  write_record(*e, value);
  e->is_default = 0;
  if (!loading && !no_store) {
    if (is_fkey_file_array(id))
      fkeys_stored = 0;
    else
      config_stored = 0;
    e->changed = 1;
    ++marked_changes_;
  }
  if (defer) {
    if (!loading && a.need_reboot) need_reboot_pending = 1;
    SET_LOG(LOG_DEBUG2, "Set: %s = '%s', set.need_apply: %d, finished: %d, need reboot to apply: %d\n",
            a.name.c_str(), log_value(a.name, value).c_str(), a.need_reboot, finished,
            need_reboot_pending);
  } else {
    apply_array_value(id, index, value);
  }
}

void settings::set_int(int id, int n, bool force, bool defer) { set_value(id, str(n, 0), force, defer); }

void settings::set_bool(int id, bool flag, bool force, bool defer) {
  set_value(id, bool_to_setting_text(flag), force, defer);
}

void settings::set_array_bool(int id, int index, bool flag, bool force, bool defer) {
  set_array_value(id, index, bool_to_setting_text(flag), force, defer);
}

bool settings::set_any_value(const str& value, int id, int index) {
  if (index < 0) {
    if (id < 0 || id >= kScalarSettingCount) return false;
    set_value(id, value);
    return true;
  }
  if (id < 0 || id >= kArraySettingCount) return false;
  set_array_value(id, index, value);
  return true;
}

void settings::set_value_with_perm(int id, const str& value_in, const str& perm, bool defer) {
  if (id < 0 || id >= kScalarSettingCount) return;
  str value = value_in;
  if (is_ip_setting(id)) normalize_ip_value(value);
  if (value == kHiddenSecret) return;
  setting_value& r = scalars_[id];
  r.perm = perm;
  r.readable = perm.contains("R", true) ? 1 : 0;
  r.writable = perm.contains("W", true) ? 1 : 0;
  set_value(id, value, true, defer, false);
}

void settings::set_array_value_with_perm(int id, int index, const str& value_in, const str& perm,
                                         bool defer) {
  if (id < 0 || id >= kArraySettingCount) return;
  str value = value_in;
  if (is_ip_array_setting(id)) normalize_ip_value(value);
  setting_value* e = arrays_[id].element(index);
  if (is_masked_name(arrays_[id].name) && e != nullptr && value == kHiddenSecret) return;
  if (e != nullptr) {
    e->perm = perm;
    e->readable = perm.contains("R", true) ? 1 : 0;
    e->writable = perm.contains("W", true) ? 1 : 0;
  }
  set_array_value(id, index, value, true, defer, false);
}

void settings::set_by_name_with_perm(const str& name, const str& value, const str& perm,
                                     bool defer) {
  int id = find_setting(name);
  if (id != sid::no_setting) {
    set_value_with_perm(id, value, perm, defer);
    return;
  }
  str base, index;
  split_indexed_name(name, base, index);
  int aid_ = find_array_setting(base);
  if (aid_ != aid::no_array_setting && !index.empty()) {
    set_array_value_with_perm(aid_, index.to_int(0), value, perm, defer);
    return;
  }
  SET_LOG(LOG_NOTICE, "Cannot Set parameter with name %s\n", name.c_str());
}

void settings::notify_identities() {
  for (int n = 1; n <= kIdentityCount; ++n) {
    if (!identity_dirty[n - 1]) continue;
    if (host_ != nullptr) host_->identity_settings_changed(n);
    identity_dirty[n - 1] = 0;
  }
}

void settings::lock_uboot(const str& value) {
  str clear, set;
  list<str> lines = value.tokenize("\r\n", str(), true);
  for (auto it = lines.begin(); it.valid(); ++it) {
    str key, val;
    it->split_at(":", key, val);
    key = key.trim();
    if (key == "clear") clear = val.trim();
    if (key == "set") set = val.trim();
  }
  auto twelve_digits = [](const str& t) {
    if (t.length() != 12) return false;
    for (int i = 0; i < 12; ++i)
      if (t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  if (twelve_digits(clear)) {
    SET_LOG(LOG_NOTICE, "uboot_lock: trying to clear uboot lock!\n");
    settings_set_uboot_env(*this, "tmp_val_clear", clear);
  } else if (twelve_digits(set)) {
    SET_LOG(LOG_NOTICE, "uboot_lock: trying to set uboot lock!\n");
    settings_set_uboot_env(*this, "tmp_val_set", set);
  } else {
    SET_LOG(LOG_NOTICE, "uboot_lock: uboot lock unchanged!\n");
  }
}

// Before a key setting changes, the event subscription of the key's old
// definition may have to end.
void settings::key_definition_hook(int id, int index, bool is_array, const str& value) {
  if (host_ != nullptr) host_->key_setting_written(id, index, is_array, value);
}
