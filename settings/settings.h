#pragma once
// The settings store: one record per scalar setting and one per array
// setting, read and written by id, with macros, range checks, permissions,
// side effects, reset groups, the settings documents and storing to flash.
// Other subsystems hear of changed values through on_change; what the
// store's own rules need of the phone goes through its settings_host.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "settings/setting_ids.h"
#include "xml/xml_map.h"

class settings_host;
class xml_tree;
struct tbook_entry;

// One scalar setting, or one element of an array setting (need_reboot is
// only used for scalars).
struct setting_value {
  str name;
  str value;       // as written; may be a macro
  str last_value;  // result of the last read
  str perm;        // permission text of the last settings file
  // The store's write count last_value was read at (0: none); a read at
  // the same count answers from last_value.
  uint64_t read_at = 0;
  // last_value as a fixed boolean word: 1 true, 0 false, -1 none.
  int read_word = -1;
  int changed = 0;
  int writable = 0;
  int readable = 0;
  int is_default = 1;
  int need_reboot = 0;
};

// An address element's stored value and its normalized form, kept from
// the last read so that a read of an unchanged value parses nothing.
struct normalized_address {
  str stored;
  str normal;
};

struct array_setting {
  int first = 0;
  int end = 0;
  str name;  // base name
  std::unique_ptr<setting_value[]> elements;
  // Only for the address arrays, made at their first read.
  std::unique_ptr<normalized_address[]> addresses;
  int need_reboot = 0;
  setting_value* element(int index) {
    return index >= first && index < end ? &elements[index - first] : nullptr;
  }
  size_t count() const { return end > first ? static_cast<size_t>(end - first) : 0; }
};

struct pending_forward_change {
  str type;
  str number;
  int active = 0;
  str time;
};

// The setting's text read as a boolean: "on", "true", "yes", "1" (any
// case) and, with allow_language_words, the current GUI texts of "yes" and
// "on".
bool parse_bool(const str& text, bool allow_language_words);
const str& bool_to_setting_text(bool flag);
// Whether a "!" text holds a "$(" ... ")" reference.
bool setting_has_macro_reference(const str& text);
// "!" prefix with a "$(" ... ")" reference; most values are plain, and
// their first byte settles it.
inline bool setting_has_macro(const str& text) {
  return !text.empty() && *text.data() == '!' && setting_has_macro_reference(text);
}
// name[i] or name<digits> into base and index text; see the .cpp.
void split_indexed_name(const str& name, str& base, str& index);
// Old key action words in a value ("F_R", "F_FLASH" become "F_HOLD").
str normalize_key_names(const str& value);
// Permission marker of a settings file ("!", "$", "#", "&") to the stored
// text; false only for "!" on a record that no longer holds its default.
bool perm_from_marker(const str& perm_in, const int& is_default, str& perm_out);
void set_is_default(setting_value& record, int flag);

class settings {
 public:
  settings();
  ~settings();
  settings(const settings&) = delete;
  settings& operator=(const settings&) = delete;

  // --- catalogue ------------------------------------------------------------
  int find_setting(const str& name) const;        // 551 when unknown
  int find_array_setting(const str& name) const;  // 141 when unknown
  bool array_in_range(int id, int index) const {
    return static_cast<unsigned>(id) < static_cast<unsigned>(kArraySettingCount) && index >= arrays_[id].first &&
           index < arrays_[id].end;
  }
  bool is_default(int id) const;
  bool is_writable(int id) const;
  bool array_is_default(int id, int index) const;
  bool array_is_writable(int id, int index) const;
  void mark_array_default(int id, int index);
  void set_array_all(int id, const str& value);
  void set_force_write(bool flag) { force_write = flag ? 1 : 0; }
  void set_finished(bool flag) { finished = flag ? 1 : 0; }
  void set_provisioning_import(bool flag) { provisioning_import = flag ? 1 : 0; }
  const setting_value& record(int id) const { return scalars_[id]; }
  const array_setting& array_record(int id) const { return arrays_[id]; }

  // --- reading --------------------------------------------------------------
  str get_value(int id);
  str get_array_value(int id, int index);
  bool get_any_value(int id, int index, str& out);
  bool get_bool(int id, int index);
  // get_value(id).to_int(def) and parse_bool(get_value / get_array_value, false),
  // without a copy for a plain value.
  int get_int(int id, int def);
  bool get_on(int id);
  bool get_array_on(int id, int index);
  str get_raw_any(int id, int index) const;
  str get_array_raw(int id, int index) const;
  const str& get_raw_value(int id) const;
  const str& get_array_raw_value(int id, int index) const;
  bool needs_expansion(int id, int index) const;
  str validate_value(int id, const str& text);
  str get_int_checked(int id, const str& text, int min, int max, int def, bool use_default);

  // --- writing --------------------------------------------------------------
  void set_value(int id, const str& value, bool force = false, bool defer = false,
                 bool no_store = false);
  void set_array_value(int id, int index, const str& value, bool force = false,
                       bool defer = false, bool no_store = false);
  void set_int(int id, int n, bool force = false, bool defer = false);
  void set_bool(int id, bool flag, bool force = false, bool defer = false);
  void set_array_bool(int id, int index, bool flag, bool force = false, bool defer = false);
  bool set_any_value(const str& value, int id, int index);
  void set_value_with_perm(int id, const str& value, const str& perm, bool defer);
  void set_array_value_with_perm(int id, int index, const str& value, const str& perm,
                                 bool defer);
  void set_by_name_with_perm(const str& name, const str& value, const str& perm, bool defer);
  void notify_identities();
  static bool is_ip_setting(int id);
  static bool is_ip_array_setting(int id);
  bool is_ip_setting_by_name(const str& name) const;
  static void normalize_ip_value(str& text);
  static bool is_password_name(const str& name);
  static bool is_masked_name(const str& name);

  // --- side effects ---------------------------------------------------------
  // What another subsystem does when a value changed: the store calls the
  // handlers of a scalar id after its own side effects of the change, in
  // the order they were registered; on_any_change handlers follow for every
  // scalar, after the reboot bookkeeping. Array handlers get the index.
  using change_handler = std::function<void(settings& set, int id, const str& value)>;
  using array_change_handler = std::function<void(settings& set, int id, int index, const str& value)>;
  void on_change(int id, change_handler handler);
  void on_array_change(int id, array_change_handler handler);
  void on_any_change(change_handler handler);
  void on_any_array_change(array_change_handler handler);
  void clear_change_handlers();
  // The host the store's rules reach the phone through; null: none. Not
  // owned.
  void set_host(settings_host* host) { host_ = host; }
  settings_host* host() const { return host_; }

  void apply_value(int id, const str& value);
  void apply_array_value(int id, int index, const str& value);
  // Pushes the loaded configuration into the phone once (through the host's
  // apply_initially); later calls only hand on the changed identities.
  void ApplyInitially();
  static void send_pending_forward(void* self, void* unused);
  void flush_pending_forwarding() { send_pending_forward(this, nullptr); }

  // --- groups, names and listings -------------------------------------------
  void reset_to_defaults(const str& groups);
  void factory_reset(bool keep_settings);
  bool get_by_name(const str& name, str& out, int default_index, bool allow_secret);
  bool set_by_name(const str& name, const str& value, int default_index);
  // Secrets come back as "********" unless allow_secret.
  str get_value_by_name(const str& name, bool allow_secret = false);
  void toggle_by_name(const str& name);
  str dump_html();
  str dump_xml(bool as_xml, bool html, bool short_form);
  void set_dial_plan_part(const str& field, const str& value);
  void describe_enum(const str& field, const str& value) { set_dial_plan_part(field, value); }
  void set_system_time(unsigned long seconds_since_1900);

  // --- settings documents ---------------------------------------------------
  int read_xml_text(const str& text, int loading_flag);
  int read_xml_settings(xml_tree& root);
  void read_setting_file_list(xml_tree& child, bool one_byte);
  void read_phone_setting(xml_tree& child, bool one_byte);
  void read_network_setting(xml_tree& child, bool one_byte);
  void read_function_key(xml_tree& child, bool one_byte);
  void read_language_entry(xml_tree& child, bool one_byte, bool gui);
  void read_firmware_setting(xml_tree& child, bool one_byte);
  void read_upload_list(xml_tree& child, bool one_byte);
  void read_debug_setting(xml_tree& child, bool one_byte);
  void read_certificate_entry(xml_tree& child, bool one_byte);
  void read_tbook_item(xml_tree& item, bool one_byte);
  void read_dialplan_template(xml_tree& templ, bool one_byte);
  void set_vlan_pair(const str& value);

  // --- writers --------------------------------------------------------------
  str xml_value_text(const str& value, int id, bool is_array);
  str write_phone_settings_xml(bool with_header, bool skip_defaults, bool mask_secrets);
  str write_function_keys_xml(bool with_header, bool skip_defaults);
  str write_firmware_settings_xml(bool with_header);
  str write_extra_xml(bool with_header);
  str csta_settings_xml();
  str csta_scalar_entry(int id);
  str csta_array_entry(int id);
  static str csta_setting_entry(const str& name, const str& value);
  str write_tbook_xml(bool with_header);
  str write_dialplan_xml(bool with_header);

  // --- storing --------------------------------------------------------------
  // False only when an immediate store could not write a file.
  bool RequestStoreToFlash(bool immediate = false);
  // True when every file that was due has been written. A store that
  // leaves a due file unwritten (the flash full, say) keeps it due and
  // tries again by itself, after 2 s and then at doubling delays up to a
  // minute, until a store writes every due file.
  bool StoreToFlash();
  // From a store that left a due file unwritten until one that wrote them
  // all: changes are in force that a restart would lose.
  bool store_failed() const { return store_failed_; }
  // The changes marked for storing so far: two readings tell whether what
  // ran between them changed a stored setting.
  uint64_t marked_changes() const { return marked_changes_; }

  // --- special names --------------------------------------------------------
  bool set_special_by_name(str& name, int index, str& value);
  bool read_special_setting(xml_tree& element, str& name, str& value, str perm, int encoding,
                            const str& index_text, bool unmarked);
  void replace_and_store(const str& value, const str& old_word, const str& new_word, int id,
                         int index);
  void migrate_key_names();

  // --- values from settings files, identity batches -------------------------
  bool read_one_setting(setting_value& record, const str& value, const str& perm,
                        const str& name, int id, bool unmarked);
  bool read_one_array_setting(setting_value& element, const str& value, const str& perm,
                              const str& name, int id, int index, bool unmarked);
  void reset_presence_lists();
  void begin_identity_batch();
  void end_identity_batch();
  void set_current_identity(int identity);
  void set_identity_changed(int identity);

  // --- shared state ---------------------------------------------------------
  int need_reboot_pending = 0;
  int tbook_changed = 0;
  TimerManager timers;
  timeout store_timer;
  pending_forward_change pending_forward;
  timeout forward_timer;
  int config_stored = 1;
  int fkeys_stored = 1;
  int replacement_plan_stored = 1;
  int dialplan_stored = 1;
  int finished = 0;
  int loading = 0;
  // Set while fkeys.xml itself loads: keys read from any other file are
  // written to fkeys.xml by the next store, since config.xml holds none.
  bool loading_keys_file = false;
  int force_write = 0;
  int provisioning_import = 0;
  int identity_batch = 0;
  int identity_batch_pending = 0;
  int identity_dirty[kIdentityCount] = {};
  int initially_applied = 0;
  int batch_identity = 0;
  int replace_dialplan = 0;
  str replacement_plan_text;
  // 1 IPv4, 2 IPv6: the kind of address ip_adr was last read with.
  int address_mode = 1;
  // Old settings noted while the stored files load; used by
  // migrate_key_names.
  bool led_migration_pending = false;
  bool message_led_other_off = false;
  bool pending_vlan = false;
  str pending_vlan_value;
  bool pending_headset_device = false;
  str pending_headset_device_value;
  bool show_line_info_seen = false;
  str show_line_info_value;
  // Custom texts from a dyn-languages document; they override language
  // texts by key. Held here, so they live and die with the phone object.
  XmlMap custom_texts;
  // Slot of the next dial-plan template read.
  static int dialplan_template_counter;

 private:
  friend struct settings_access;
  str expand(const str& stored, const str& name, int index);
  const str& normalized_address_value(array_setting& a, int index);
  // The record read as get_value and get_array_value read it, its result
  // in last_value; worked out again only after a write. The id and index
  // are in range.
  const setting_value& read_scalar(int id);
  const setting_value& read_element(int id, int index);
  bool answers_again(const setting_value& record) const;
  [[gnu::noinline]] const setting_value& reread_scalar(int id);
  [[gnu::noinline]] const setting_value& reread_element(int id, int index);
  // Every write of a stored value goes through here: it counts the write,
  // so that no earlier read is answered again.
  void write_record(setting_value& record, const str& value);
  void key_definition_hook(int id, int index, bool is_array, const str& value);
  void lock_uboot(const str& value);
  str check_array_value(int id, int index, const str& value);
  void apply_forwarding_scalar(int id, const str& value);
  void apply_forwarding_array(int id, int index, const str& value);
  void apply_server_type(int index, const str& type);
  void rewrite_status_lists();
  void start_cyclic_store(int hours);
  void load_custom_texts(xml_tree& root);
  int check_file_value(setting_value& r, const str& value, const str& perm, const str& name,
                       int& file_flag, int& record_flag);
  void mark_equal_file_value(setting_value& r, bool unmarked, int& file_flag, int& record_flag);
  bool write_due_file(const char* path, const str& text, const char* done_line);
  void note_store_result(bool complete);

  void run_change_handlers(int id, const str& value);
  void run_array_change_handlers(int id, int index, const str& value);

  static constexpr int kMaxMacroDepth = 8;
  settings_host* host_ = nullptr;
  std::vector<change_handler> scalar_handlers_[kScalarSettingCount];
  std::vector<array_change_handler> array_handlers_[kArraySettingCount];
  std::vector<change_handler> any_scalar_handlers_;
  std::vector<array_change_handler> any_array_handlers_;
  int expand_depth_ = 0;
  // Writes of stored values so far (see write_record).
  uint64_t writes_ = 1;
  uint64_t marked_changes_ = 0;
  // The store tried again after a failed one; its delay doubles with each
  // failure (0 while the last store wrote everything).
  timeout store_retry_timer_;
  int store_retry_ms_ = 0;
  bool store_failed_ = false;
  // The password before the last change, until a confirmation arrives.
  str previous_admin_password_;
  int previous_admin_password_default_ = 1;
  bool admin_password_unconfirmed_ = false;

  setting_value scalars_[kScalarSettingCount];
  array_setting arrays_[kArraySettingCount];
};
