#pragma once
// The GUI's text entry and value editor: the edit buffer and its cursor,
// multi-tap letters and the input modes, the IPv4 address field, and the
// Edit screen's prompt (what it edits, its title and hint, its choices,
// the callbacks and queued steps a confirmed value goes to). It owns that
// state; what it needs of the rest of the GUI (settings, the keys, the
// state machine, the dial plan) it asks of the host it is handed at
// construction.
//
// Its operations live in one file per facet:
//   text_entry.cpp   multi-tap, typing into the buffer, the address rules

#include <cstdint>

#include "core/list.h"
#include "core/str.h"
#include "gui/base/gui_records.h"
#include "gui/base/settings_screen.h"
#include "gui/edit/challenge_entry.h"
#include "gui/state/gui_state.h"
#include "settings/setting_ids.h"

// The last two key events as the multi-tap repeat rule compares them.
struct edit_key_pair {
  str key;
  gui_time pressed;
  gui_time event;
  str previous_key;
  gui_time previous_pressed;
  gui_time previous_event;
};

// What the text entry and the editor ask of the rest of the GUI. The GUI
// implements it; tests hand a fake.
class gui_edit_host {
 public:
  virtual ~gui_edit_host() = default;

  // Settings as the GUI reads them (empty without a store).
  virtual str setting(sid::setting_name id) = 0;
  virtual str setting(aid::array_setting_name id, int index) = 0;

  // ---- Typing a key ----
  // The last two key events; the key before the cursor removed as by the
  // F_BACK key (a multi-tap step back).
  virtual edit_key_pair last_keys() = 0;
  virtual void back_key() = 0;
  // The GUI's state and whether it is one of the idle ones.
  virtual gui_state state() = 0;
  virtual bool is_idle_state() = 0;
  // The identity in use (1..12) and its number rules.
  virtual int current_identity_number() = 0;
  virtual list<str> number_rules(int identity) = 0;
  // The dial plan on the typed text, the guess of a typed text, whether
  // guessing is on, and the text shown and dialled.
  virtual str evaluate_dialplan(const str& number, bool& send_now, str& identity) = 0;
  virtual str guess_number(const str& typed, bool guessing) = 0;
  virtual bool guessing() = 0;
  virtual str dial_text() = 0;
  virtual void set_dial_text(const str& text) = 0;
};

class gui_edit {
 public:
  explicit gui_edit(gui_edit_host& host) : host_(host) {}
  gui_edit(const gui_edit&) = delete;
  gui_edit& operator=(const gui_edit&) = delete;

  // ---- Text and address entry (text_entry.cpp) ----
  str input_mode_name() const;
  // The multi-tap set of a digit key: the setting, the language text, the
  // built-in set.
  str multitap_chars(int digit, bool upper_case);
  // The character a digit key gives at its `press`-th press (UTF-8 safe);
  // any other key gives itself.
  str multitap_char(const str& key, int press, bool upper_case);
  // A letter mode's key is a repeat of the one before within the stutter
  // timeout.
  bool key_is_repeat(int no_repeat);
  // Types the current key into the edit buffer; 1 when the number is to be
  // dialled now.
  int insert_typed_key(bool guess, str& identity_text, int no_repeat);
  static int utf8_char_length(const str& text);
  static int last_char_length(const str& text);
  static bool is_dial_char(const str& text);
  // A dotted IPv4 address (or, on an IPv6 network, any IPv6 address).
  static bool is_valid_ip_address(const str& text);
  static bool is_valid_ip_address(const str& text, bool ipv6_network);
  bool ipv6_network();
  bool is_valid_host_address(const str& text);
  bool is_valid_netmask(const str& text);
  // The 15-character form of the address editor and back.
  static str pad_ip_address(const str& text);
  static str strip_ip_address(const str& text);
  void edit_ip_address_key(const str& key, str& text, int& cursor);

  gui_edit_host& host() { return host_; }
  str setting(sid::setting_name id) { return host_.setting(id); }
  str setting(aid::array_setting_name id, int index) { return host_.setting(id, index); }

  // ---- State of the text entry ----
  str edit_buffer;
  int edit_cursor = 0;
  int input_mode = 0;  // 0 "123", 1 "abc", 2 "ABC"
  int multitap_presses = 0;
  int back_by_multitap = 0;
  // The text entry's cursor mode (0, 1 or 2) as the key actions leave it.
  int text_cursor_mode = 0;

  // ---- State of the value editor ----
  // The editor's kind and choice list (kind 5); its target is edit_name,
  // its input mode input_mode.
  int edit_choice = 0;
  const setting_choice* edit_choice_list = nullptr;
  int edit_choice_count = 0;
  str edit_title;
  str edit_hint;
  str edit_name;
  gui_state edit_return_state = gui_state::menu;
  bool (*edit_callback)(const str& text, const str& result, int flag) = nullptr;
  str edit_result;
  int edit_identity = 0;
  str edit_message;
  int (*edit_request_callback)(const str& text, const str& tag, int confirmed) = nullptr;
  int (*edit_credentials_callback)(void* context, const str& text, const str& step, int confirmed) = nullptr;
  void* edit_credentials_context = nullptr;
  bool password_drawn = false;
  bool redirect_entry_active = false;
  int64_t admin_refused_until = 0;
  list<challenge_entry> challenges;
  int edit_purpose = 1;
  bool edit_cancelled = false;  // set when the editor's prompt is cancelled

 private:
  gui_edit_host& host_;
};
