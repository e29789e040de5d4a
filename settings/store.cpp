// Storing the settings files to flash, coalesced by the store timer.

#include <algorithm>

#include "core/files.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"
#include "settings/stored_files.h"
#include "xml/xml_tree.h"

namespace {

constexpr int kStoreDelayMs = 333;
// A failed store is tried again after this and then at doubling delays up
// to the last: soon once the flash has room again, without filling the log
// while it has none.
constexpr int kFirstRetryMs = 2000;
constexpr int kLastRetryMs = 60000;

void store_timer_fired(void* self, void*) { static_cast<settings*>(self)->StoreToFlash(); }

}  // namespace

bool settings::RequestStoreToFlash(bool immediate) {
  if (get_bool(sid::disable_storing_changes, -1)) return true;
  if (immediate) return StoreToFlash();
  store_timer.start("settings/settings", __LINE__, __func__, kStoreDelayMs, store_timer_fired, 0,
                    this, nullptr);
  return true;
}

// Writes one file with its good copy; a failure is logged and leaves the
// file due.
bool settings::write_due_file(const char* path, const str& text, const char* done_line) {
  if (!write_stored_file(path, text)) {
    log_printf(LOG_ERROR, LOG_MOD_SETTINGS, "Settings: storing %s failed, kept for the next store\n",
               path);
    return false;
  }
  if (done_line != nullptr) SET_LOG(LOG_NOTICE, "%s", done_line);
  return true;
}

bool settings::StoreToFlash() {
  store_timer.stop();
  if (get_bool(sid::disable_storing_changes, -1)) return true;
  if (host_ != nullptr) host_->clear_call_lists();

  bool firmware_changed = false;
  bool settings_due = !config_stored || !fkeys_stored;
  if (settings_due) {
    int count = 0;
    const scalar_descriptor* table = scalar_descriptors(count);
    for (int i = 0; i < count; ++i)
      if (scalars_[table[i].id].changed && scalars_[table[i].id].name == "firmware")
        firmware_changed = true;
  }
  bool extra_due = !get_value(sid::update_host_f).empty() && !get_value(sid::vlan_id).empty();
  bool all_written = true;

  if (!config_stored) {
    bool ok = write_due_file("/qeltconfig/config.xml", write_phone_settings_xml(true, true, false),
                             nullptr);
    if (ok && firmware_changed)
      ok = write_due_file("/qeltconfig/firmware.xml", write_firmware_settings_xml(true),
                          "Settings: Firmware stored\n");
    if (ok) {
      config_stored = 1;
      SET_LOG(LOG_NOTICE, "Settings: Config stored\n");
    } else {
      all_written = false;
    }
  }
  bool others_written = true;
  // Read once at the next start and removed then: no copy of it is kept.
  if (extra_due) {
    if (write_file(str("/qeltconfig/extra.xml"), write_extra_xml(true)))
      SET_LOG(LOG_NOTICE, "Settings: Extra stored\n");
    else
      others_written = false;
  }
  if (!replacement_plan_stored && host_ != nullptr) {
    str text = host_->replacement_plan_xml();
    if (write_due_file("/qeltconfig/replacement_plan.xml", text, "Replacement Plan stored\n"))
      replacement_plan_stored = 1;
    else
      others_written = false;
  }
  if (!fkeys_stored) {
    if (write_due_file("/qeltconfig/fkeys.xml", write_function_keys_xml(true, true),
                       "Settings: FKeys stored\n"))
      fkeys_stored = 1;
    else
      all_written = false;
  }
  if (tbook_changed) {
    if (write_due_file("/qeltconfig/tbook.xml", write_tbook_xml(true), "Settings: TBook stored\n"))
      tbook_changed = 0;
    else
      others_written = false;
  }
  if (!dialplan_stored) {
    if (write_due_file("/qeltconfig/dialplan.xml", write_dialplan_xml(true),
                       "Settings: Dialplan stored\n"))
      dialplan_stored = 1;
    else
      others_written = false;
  }
  // The changed marks go only with a complete store, so the report of
  // changed settings still lists what did not reach the flash.
  if (settings_due && all_written) {
    for (setting_value& r : scalars_) r.changed = 0;
    for (array_setting& a : arrays_)
      for (int i = a.first; i < a.end; ++i) a.element(i)->changed = 0;
  }
  note_store_result(all_written && others_written);
  return all_written && others_written;
}

// What a store left due is written by the next one, which comes by itself:
// no further change has to ask for it.
void settings::note_store_result(bool complete) {
  if (complete) {
    if (store_failed_) SET_LOG(LOG_NOTICE, "Settings: the changes left unstored are stored now\n");
    store_failed_ = false;
    store_retry_ms_ = 0;
    store_retry_timer_.stop();
    return;
  }
  store_failed_ = true;
  store_retry_ms_ = store_retry_ms_ == 0 ? kFirstRetryMs : std::min(2 * store_retry_ms_, kLastRetryMs);
  SET_LOG(LOG_ERROR, "Settings: changes left unstored, the store is tried again in %d s\n", store_retry_ms_ / 1000);
  store_retry_timer_.start("settings/settings", __LINE__, __func__, store_retry_ms_, store_timer_fired, 0, this,
                           nullptr);
}
