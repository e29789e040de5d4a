#pragma once
// What the web pages read and change of the phone's user interface, in
// five small views: the calls, the identities, the phone book, the screen
// (keys, display, mini-browser) and the device (function keys, ports,
// languages, updates). The phone hands its own (phone/web_gui_view.h);
// every view outlives the web server.

#include "core/list.h"
#include "core/str.h"

struct tbook_entry;
class CallLists;
class Canvas;
class TimerManager;
class FkeyDefinition;
class fkey_definition_host;
class WebUri;

// The calls as the web forms and CSTA drive them.
class web_calls {
 public:
  virtual ~web_calls() = default;
  // "DIAL", "CONFERENCE", "HANGUP", "FORCEIDLE" and "ACCEPT" with a number,
  // an identity number text (empty: the current identity) and an extra text.
  virtual void web_remote_command(const str& command, const str& number, const str& identity,
                                  const str& extra) = 0;
  // A CSTA request by type (7 makes a call); the status text of the result.
  virtual str remote_command(int type, const str& call_id, const str& second_call_id, const str& target,
                             const str& calling_identity) = 0;
  // The id of the call being set up (ringback or calling); false when none.
  virtual bool outgoing_call_id(int& id) = 0;
  virtual void terminate_all_channels() = 0;
  virtual void play_web_ringer(int index, bool by_identity) = 0;
  // Sends the line states to the push connections.
  virtual void push_web_line_state() = 0;
  virtual CallLists& call_lists() = 0;
  // Empties the call-list screens shown (after a list was cleared).
  virtual void clear_call_list_screens() = 0;
  // The display lines of a call party (name, number).
  virtual list<str> contact_display_texts(const str& party) = 0;
};

// The identities (numbered 1..12) and their addresses.
class web_identities {
 public:
  virtual ~web_identities() = default;
  virtual str identity_address(int n) = 0;
  // The identity number of an address, or 0.
  virtual int identity_for_address(const str& address, bool exact_only) = 0;
  virtual void select_identity_for_address(const str& address) = 0;
  virtual str usable_identity_address() = 0;
  virtual bool any_identity_usable() = 0;
  virtual void switch_identity(int previous) = 0;
  virtual str identity_address_of_line(const str& text, int& n) = 0;
  virtual WebUri identity_photo_uri(int identity) = 0;
  virtual bool identity_registered(int identity) = 0;
  // A dial text made a URI for the identity (indexed from 0).
  virtual str make_dial_uri(const str& text, int identity) = 0;
  virtual str normalize_uri(const str& uri) = 0;
  // The registrations page's HTML, and the identities as text.
  virtual str registrations_html(int index, int flag) = 0;
  virtual str html_identities_dump() = 0;
};

// The phone book's entries, their attributes by number and their editing.
class web_phonebook {
 public:
  virtual ~web_phonebook() = default;
  virtual list<tbook_entry>& tbook_entries() = 0;
  // The rows of the last uploaded phone-book file.
  virtual list<list<str>>& tbook_upload_rows() = 0;
  virtual list<tbook_entry>::iterator tbook_find_by_number(const str& number, bool no_partial) = 0;
  virtual list<tbook_entry>::iterator tbook_find_by_id(int id) = 0;
  virtual str tbook_get_attribute(const tbook_entry& entry, int type, bool follow_master) = 0;
  // 1 plain, 2 group master, 3 member.
  virtual int tbook_entry_kind(const tbook_entry& entry) = 0;
  virtual void tbook_collect_members(const tbook_entry& entry, list<tbook_entry>& members) = 0;
  virtual void tbook_filter_list(list<tbook_entry>& entries, int attribute, const str& text,
                                 bool keep_matching) = 0;
  virtual void tbook_list_texts(const list<tbook_entry>& entries, int style, list<str>& items, list<str>& values,
                                list<str>& extras) = 0;
  virtual void tbook_apply_web_form(const str& form) = 0;
  virtual bool tbook_find_or_make_record(const str& number, list<tbook_entry>::iterator& entry,
                                         const str& outgoing) = 0;
  // 1 when the attribute was written, 0 when refused.
  virtual int tbook_change_number(list<tbook_entry>::iterator entry, const str& value, int kind) = 0;
  virtual void make_member(list<tbook_entry>::iterator member, list<tbook_entry>::iterator master) = 0;
  virtual bool tbook_delete_by_id(int id) = 0;
  virtual void tbook_delete_all() = 0;
  // Stores the phone book and tells whoever shows it.
  virtual void tbook_changed() = 0;
  // Every contact of a manager type (its name) and identity, with its
  // details, as text.
  virtual str dump_contacts(const str& manager_type_name, int identity_number) = 0;
};

// The keys, the display, the screens and the mini-browser.
class web_screen {
 public:
  virtual ~web_screen() = default;
  // A key as the keypad sends it; F1 to F5 pressed from the web page say so.
  virtual void on_key(const str& key, bool pressed, bool function_key) = 0;
  virtual void display_state() = 0;
  virtual void goto_best_state(bool force) = 0;
  // The logon wizard at its first step.
  virtual void start_logon_wizard() = 0;
  // A screen state's name by its number.
  virtual str state_name(int number) = 0;
  virtual str html_state_dump() = 0;
  virtual Canvas& canvas() = 0;
  // The GUI's timers (the web page's key sequences run on them).
  virtual TimerManager& timers() = 0;
  virtual void mb_open_url(const str& source, bool new_context, const WebUri& uri) = 0;
  virtual void mb_fetch_document(const WebUri& uri) = 0;
  virtual bool mb_shows_context() = 0;
  virtual void mb_release_key_busy() = 0;
  virtual int mb_stack_size() = 0;
  virtual int mb_url_history_size() = 0;
  virtual int mb_softkey_count() = 0;
};

// The device around the screen: function keys, expansion modules, ports,
// languages, administrator mode, updates and action URLs.
class web_device {
 public:
  virtual ~web_device() = default;
  virtual FkeyDefinition* get_fkey(int index, int group) = 0;
  virtual bool fkey_store(int index, int group, str& type, str& state, list<str>& variables,
                          list<str>& arrays) = 0;
  virtual str fkey_identity_text(int key) = 0;
  // What the replacement plan asks of the keys.
  virtual fkey_definition_host& key_host() = 0;
  virtual const str& expansion_module_type() = 0;
  virtual int expansion_module_count() = 0;
  virtual const str& lan_port_speed_text() = 0;
  virtual const str& pc_port_speed_text() = 0;
  virtual const str& lan_port_link_text() = 0;
  virtual const str& pc_port_link_text() = 0;
  virtual int gui_language_count() = 0;
  virtual int web_language_count() = 0;
  virtual bool admin_mode() = 0;
  virtual void set_firmware_update_uri(const str& uri) = 0;
  virtual void software_update() = 0;
  virtual void send_action_url(const str& event, const str& text1, const str& text2, int flag) = 0;
  // An uploaded settings file applied as provisioning's manual load, for
  // this phone's screen.
  virtual void load_settings_manually(const str& text) = 0;
};

struct web_view {
  web_calls& calls;
  web_identities& identities;
  web_phonebook& phonebook;
  web_screen& screen;
  web_device& device;
};
