#pragma once
// The web pages' views of the GUI, each a forward to the GUI object.

#include "webserver/web_view.h"

class gui_object;

class phone_web_gui final : public web_calls,
                            public web_identities,
                            public web_phonebook,
                            public web_screen,
                            public web_device {
 public:
  explicit phone_web_gui(gui_object& gui) : gui_(gui) {}
  phone_web_gui(const phone_web_gui&) = delete;
  phone_web_gui& operator=(const phone_web_gui&) = delete;
  web_view view() { return web_view{*this, *this, *this, *this, *this}; }

  // web_calls
  void web_remote_command(const str& command, const str& number, const str& identity, const str& extra) override;
  str remote_command(int type, const str& call_id, const str& second_call_id, const str& target,
                     const str& calling_identity) override;
  bool outgoing_call_id(int& id) override;
  void terminate_all_channels() override;
  void play_web_ringer(int index, bool by_identity) override;
  void push_web_line_state() override;
  CallLists& call_lists() override;
  void clear_call_list_screens() override;
  list<str> contact_display_texts(const str& party) override;

  // web_identities
  str identity_address(int n) override;
  int identity_for_address(const str& address, bool exact_only) override;
  void select_identity_for_address(const str& address) override;
  str usable_identity_address() override;
  bool any_identity_usable() override;
  void switch_identity(int previous) override;
  str identity_address_of_line(const str& text, int& n) override;
  WebUri identity_photo_uri(int identity) override;
  bool identity_registered(int identity) override;
  str make_dial_uri(const str& text, int identity) override;
  str normalize_uri(const str& uri) override;
  str registrations_html(int index, int flag) override;
  str html_identities_dump() override;

  // web_phonebook
  list<tbook_entry>& tbook_entries() override;
  list<list<str>>& tbook_upload_rows() override;
  list<tbook_entry>::iterator tbook_find_by_number(const str& number, bool no_partial) override;
  list<tbook_entry>::iterator tbook_find_by_id(int id) override;
  str tbook_get_attribute(const tbook_entry& entry, int type, bool follow_master) override;
  int tbook_entry_kind(const tbook_entry& entry) override;
  void tbook_collect_members(const tbook_entry& entry, list<tbook_entry>& members) override;
  void tbook_filter_list(list<tbook_entry>& entries, int attribute, const str& text, bool keep_matching) override;
  void tbook_list_texts(const list<tbook_entry>& entries, int style, list<str>& items, list<str>& values,
                        list<str>& extras) override;
  void tbook_apply_web_form(const str& form) override;
  bool tbook_find_or_make_record(const str& number, list<tbook_entry>::iterator& entry,
                                 const str& outgoing) override;
  int tbook_change_number(list<tbook_entry>::iterator entry, const str& value, int kind) override;
  void make_member(list<tbook_entry>::iterator member, list<tbook_entry>::iterator master) override;
  bool tbook_delete_by_id(int id) override;
  void tbook_delete_all() override;
  void tbook_changed() override;
  str dump_contacts(const str& manager_type_name, int identity_number) override;

  // web_screen
  void on_key(const str& key, bool pressed, bool function_key) override;
  void display_state() override;
  void goto_best_state(bool force) override;
  void start_logon_wizard() override;
  str state_name(int number) override;
  str html_state_dump() override;
  Canvas& canvas() override;
  TimerManager& timers() override;
  void mb_open_url(const str& source, bool new_context, const WebUri& uri) override;
  void mb_fetch_document(const WebUri& uri) override;
  bool mb_shows_context() override;
  void mb_release_key_busy() override;
  int mb_stack_size() override;
  int mb_url_history_size() override;
  int mb_softkey_count() override;

  // web_device
  FkeyDefinition* get_fkey(int index, int group) override;
  bool fkey_store(int index, int group, str& type, str& state, list<str>& variables, list<str>& arrays) override;
  str fkey_identity_text(int key) override;
  fkey_definition_host& key_host() override;
  const str& expansion_module_type() override;
  int expansion_module_count() override;
  const str& lan_port_speed_text() override;
  const str& pc_port_speed_text() override;
  const str& lan_port_link_text() override;
  const str& pc_port_link_text() override;
  int gui_language_count() override;
  int web_language_count() override;
  bool admin_mode() override;
  void set_firmware_update_uri(const str& uri) override;
  void software_update() override;
  void send_action_url(const str& event, const str& text1, const str& text2, int flag) override;
  void load_settings_manually(const str& text) override;

 private:
  gui_object& gui_;
};
