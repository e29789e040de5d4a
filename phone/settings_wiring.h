#pragma once
// The phone's side of the settings store: the host that the store's rules
// reach the other subsystems through, and the handlers that carry changed
// values into them. The phone installs both on its own store for its
// lifetime.

#include "settings/settings_host.h"

class phone;

class phone_settings_host final : public settings_host {
 public:
  explicit phone_settings_host(phone& owner) : ph_(owner) {}

  bool send_lid_request(const str& words, int setting_id) override;
  bool set_uboot_env(const str& name, const str& value) override;
  void reboot(int delay_ms) override;
  void apply_initially(settings& set) override;
  bool file_values_apply_now() override;
  bool wizard_running() override;
  int current_identity() override;
  void switch_identity(int direction) override;
  void identity_settings_changed(int identity) override;
  void key_setting_written(int id, int index, bool is_array, const str& value) override;
  void system_time_set() override;
  str sip_host_of(const str& address) override;
  void reset_codec_priority_lists() override;
  void reset_certificates() override;
  void clear_call_lists() override;
  str html_escape(const str& text, bool encode_plus) override;
  bool taking_over_forwarding() override;
  void set_forwarding(const str& type, const str& number, bool active, const str& time) override;
  void send_action_url(const str& event) override;
  list<tbook_entry>* phone_book() override;
  void tbook_load() override;
  void tbook_delete_all() override;
  void tbook_straiten() override;
  int tbook_free_id() override;
  list<tbook_entry>::iterator tbook_find_by_id(int id) override;
  void tbook_normalize_group(str& type, str& group) override;
  dialplan_template* dialplan_slots() override;
  void clear_dialplan() override;
  list<str>* language_names(bool gui) override;
  list<str>* language_urls(bool gui) override;
  void set_language_count(bool gui, int count) override;
  void languages_added() override;
  int gui_language_index() override;
  list<presence_activity>* presence_activities() override;
  list<presence_role>* presence_roles() override;
  str read_replacement_plan(xml_tree& root) override;
  str replacement_plan_xml() override;
  list<WebUri>* provisioning_fetch_list() override;
  WebUri provisioning_fetch_end_marker() override;
  bool provisioning_replacements(WebUri& url, int flag) override;
  UploadType upload_type(const str& text) override;
  void add_upload(const WebUri& url, UploadType type) override;

 private:
  phone& ph_;
};

// A delay in seconds for a callback timer started by a setting, cut to
// 14 days (logged as the settings store's).
unsigned settings_timer_secs(unsigned secs);
// The blank-separated words of a setting's value.
list<str> setting_words(const str& text);

// Registers on the phone's store the handlers of every setting whose change
// another subsystem of the phone acts on.
void watch_settings(phone& ph);
