// Storing values read from settings files, the default presence lists and
// identity batches.

#include "settings/presence_lists.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"

bool perm_from_marker(const str& perm_in, const int& is_default, str& perm_out) {
  if (perm_in.equals("!", 1, true)) {
    perm_out = "RW";
    return is_default != 0;
  }
  if (perm_in.equals("$", 1, true))
    perm_out = "RW";
  else if (perm_in.equals("#", 1, true))
    perm_out = "-";
  else if (perm_in.equals("&", 1, true))
    perm_out = "R";
  else
    perm_out = perm_in;
  return true;
}

void set_is_default(setting_value& record, int flag) { record.is_default = flag; }

namespace {

void set_access(setting_value& r) {
  r.readable = r.perm.empty() || r.perm.contains("R", true) ? 1 : 0;
  r.writable = r.perm.empty() || r.perm.contains("W", true) ? 1 : 0;
}

// Values from files take effect at once only when TR-069, a settings
// NOTIFY or provisioning after the start-up application changes them.
bool apply_now(const settings& set) {
  if (set.host() != nullptr && set.host()->file_values_apply_now()) return true;
  return set.provisioning_import && set.initially_applied;
}

}  // namespace

// The checks a file value passes before it is compared: the name, the
// placeholder of a secret and the permission marker. 1 goes on, 0 refuses,
// 2 takes the value as it is (nothing to store).
int settings::check_file_value(setting_value& r, const str& value, const str& perm, const str& name,
                               int& file_flag, int& record_flag) {
  if (!name.empty() && name != r.name) {
    SET_LOG(LOG_ERROR,
            "Writing value %s for %s to parameter %s failed because the names do not match\n",
            log_value(r.name, value).c_str(), name.c_str(), r.name.c_str());
    return 0;
  }
  // The placeholder of a listing or dump leaves the secret as it is.
  if (is_masked_name(r.name) && value == kHiddenSecret) return 2;
  str old_perm = r.perm;
  if (!perm_from_marker(perm, r.is_default, r.perm)) {
    SET_LOG(LOG_ERROR, "Writing to parameter %s to overwrite user changes is not permitted by admin\n",
            r.name.c_str());
    return 0;
  }
  if (r.perm != old_perm) {
    file_flag = 0;
    record_flag = 1;
  }
  set_access(r);
  return 1;
}

// An equal value (exact: a change of case only, of a password say, is a
// change): a marked one clears the default mark.
void settings::mark_equal_file_value(setting_value& r, bool unmarked, int& file_flag, int& record_flag) {
  if (unmarked) return;
  if (r.is_default) {
    file_flag = 0;
    record_flag = 1;
  }
  r.is_default = 0;
}

bool settings::read_one_setting(setting_value& record, const str& value_in, const str& perm,
                                const str& name, int id, bool unmarked) {
  int scratch_file = 1, scratch_record = 0;
  bool tracked = !loading && !is_never_stored(id);
  int& file_flag = tracked ? config_stored : scratch_file;
  int& record_flag = tracked ? record.changed : scratch_record;

  str value = value_in;
  if (is_ip_setting(id)) normalize_ip_value(value);
  if (id == sid::uboot_lock) {
    if (!value.empty()) lock_uboot(value);
    if (!record.value.empty()) {
      file_flag = 0;
      record_flag = 1;
    }
    write_record(record, str());
    return true;
  }
  int check = check_file_value(record, value, perm, name, file_flag, record_flag);
  if (check != 1) return check == 2;
  value = validate_value(id, value);
  if (value.equals(record.value, true)) {
    mark_equal_file_value(record, unmarked, file_flag, record_flag);
    return true;
  }
  if (!loading) key_definition_hook(id, -1, false, value);
  file_flag = 0;
  record_flag = 1;
  record.is_default = 0;
  write_record(record, value);
  if (apply_now(*this)) {
    apply_value(id, value);
  } else {
    if (need_reboot_pending || (!loading && id != sid::setting_server && record.need_reboot))
      need_reboot_pending = 1;
    SET_LOG(LOG_DEBUG0,
            "read_one_setting: %s = '%s', set.need_apply: %d, finished: %d, need reboot to apply: %d\n",
            record.name.c_str(), log_value(record.name, value).c_str(), record.need_reboot, finished,
            need_reboot_pending);
  }
  return true;
}

bool settings::read_one_array_setting(setting_value& element, const str& value_in, const str& perm,
                                      const str& name, int id, int index, bool unmarked) {
  int scratch_file = 1, scratch_record = 0;
  int& file_flag = loading ? scratch_file : (is_fkey_file_array(id) ? fkeys_stored : config_stored);
  int& record_flag = loading ? scratch_record : element.changed;
  array_setting& a = arrays_[id];

  str value = value_in;
  if (is_ip_array_setting(id)) normalize_ip_value(value);
  if (id == aid::user_server_type && value == "ocs") {
    value = str();
    unmarked = true;
  }
  int check = check_file_value(element, value, perm, name, file_flag, record_flag);
  if (check != 1) return check == 2;
  value = check_array_value(id, index, value);
  if (value.equals(element.value, true)) {
    mark_equal_file_value(element, unmarked, file_flag, record_flag);
    return true;
  }
  if (!loading) key_definition_hook(id, index, true, value);
  if (loading && !loading_keys_file && is_fkey_file_array(id)) fkeys_stored = 0;
  file_flag = 0;
  record_flag = 1;
  element.is_default = 0;
  write_record(element, value);
  if (apply_now(*this)) {
    apply_array_value(id, index, value);
  } else {
    if (!loading && a.need_reboot) need_reboot_pending = 1;
    SET_LOG(LOG_DEBUG0,
            "read_one_setting: %s = '%s', set.need_apply: %d, finished: %d, need reboot to apply: %d\n",
            a.name.c_str(), log_value(a.name, value).c_str(), a.need_reboot, finished,
            need_reboot_pending);
  }
  return true;
}

void settings::reset_presence_lists() {
  if (host_ == nullptr) return;
  list<presence_activity>* activities = host_->presence_activities();
  list<presence_role>* roles = host_->presence_roles();
  if (activities == nullptr || roles == nullptr) return;
  static const presence_activity kActivities[] = {
      {"Available", "true", "1", "Available"},         {"Busy", "false", "0", "Busy"},
      {"Lunch", "false", "0", "Lunch"},                {"Meeting", "false", "0", "Meeting"},
      {"Out of office", "false", "0", "Out of office"}, {"Vacation", "false", "0", "Vacation"}};
  static const presence_role kRoles[] = {{"Business", "true", "Business"},
                                         {"Private", "false", "Private"}};
  for (const presence_activity& a : kActivities) activities->push_back(a);
  for (const presence_role& r : kRoles) roles->push_back(r);
}

void settings::begin_identity_batch() {
  identity_batch = 1;
  identity_batch_pending = 0;
}

void settings::set_current_identity(int identity) {
  if (identity == batch_identity) return;
  if (identity_batch_pending && batch_identity > 0) {
    if (host_ != nullptr) host_->identity_settings_changed(batch_identity);
    identity_batch_pending = 0;
  }
  batch_identity = identity;
}

void settings::set_identity_changed(int identity) {
  if (identity < 1 || identity > kIdentityCount) return;
  if (identity_batch_pending) identity_dirty[identity - 1] = 1;
  identity_batch_pending = 0;
}

void settings::end_identity_batch() {
  identity_batch = 0;
  set_current_identity(0);
  identity_batch_pending = 0;
}
