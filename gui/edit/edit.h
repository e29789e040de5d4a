#pragma once
// The GUI's text entry and value editor: the edit buffer and its cursor,
// multi-tap letters and the input modes, the IPv4 address field, and the
// Edit screen's prompt (what it edits, its title and hint, its choices,
// the callbacks and queued steps a confirmed value goes to). It owns that
// state. It reads the settings, the identities' records and the selection
// list it is handed, moves the screen state machine it is handed, draws on
// the display it is handed, registers identities again through the SIP
// stack of the services and answers the web client's credential prompt
// there; what it needs of the rest of the GUI (the keys, the dial plan)
// it asks, and what the components above must do it tells, on `events`.
//
// Its operations live in one file per facet:
//   text_entry.cpp   multi-tap, typing into the buffer, the address rules
//   editor.cpp       the Edit screen: its keys, drawing and confirm steps
//   credentials.cpp  prompts for the credentials a server asked for

#include <cstdint>
#include <optional>

#include "core/list.h"
#include "core/str.h"
#include "Common/eventloop/timer.h"
#include "gui/base/services.h"
#include "gui/base/gui_records.h"
#include "gui/base/selection_list.h"
#include "gui/base/settings_screen.h"
#include "gui/base/text_mode.h"
#include "gui/edit/challenge_entry.h"
#include "gui/edit/edit_events.h"
#include "gui/state/gui_state.h"
#include "gui/state/state_machine.h"
#include "settings/setting_ids.h"

class gui_display;
class gui_state_machine;
class settings;

// A prompt the Edit screen opens: the editor's kind (4 text, 11
// password, ...), what the value is for (empty: the caller reads it),
// title and hint, the text it starts with (the cursor after it), the input
// mode (none keeps the current one), the identity a credentials prompt is
// for, and the state it returns to. With `keep_text` the text, kind, mode
// and return state stay as given even where leaving the screen before
// changed them.
struct edit_prompt {
  int kind = 4;
  str purpose;
  str title;
  str hint;
  str text;
  std::optional<text_mode> input_mode;
  int identity = 0;
  gui_state return_state = gui_state::menu;
  bool keep_text = false;
};

class gui_edit {
 public:
  // The identities' number rules are read from `identities`, the screen
  // from `machine`, which redraws it; choices are shown in
  // `selection_list`, the Edit screen is drawn on `display`; a realm's
  // credentials register again through the SIP stack of `services`.
  gui_edit(gui_settings_view& settings, gui_services& services, identity_states identities, gui_state_machine& machine,
           SelectionListCtx& selection_list, gui_display& display)
      : settings_(settings),
        services_(services),
        identities_(identities),
        machine_(machine),
        selection_list_(selection_list),
        display_(display),
        machine_subscription_(machine.events, machine_answers_) {}
  gui_edit(const gui_edit&) = delete;
  gui_edit& operator=(const gui_edit&) = delete;
  // The GUI starts: nothing typed.
  void start() { edit_buffer.clear(); }

  // ---- Text and address entry (text_entry.cpp) ----
  str input_mode_name() const;
  // The input mode from its setting ("123" while URL dialling is blocked),
  // and back to it.
  void load_input_mode();
  void store_input_mode();
  static text_mode next_input_mode(text_mode mode);
  // The next mode; kept in the setting on the number-entry screen.
  void cycle_input_mode();
  // The soft key that switches to the next mode.
  int input_mode_softkey() const;
  // The held star key: the next mode, unless URL dialling is blocked on
  // the number-entry screen; the screen drawn again.
  void edit_mode_timeout();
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
  bool is_valid_ip_address(const str& text);
  static bool is_valid_ip_address(const str& text, bool ipv6_network);
  bool ipv6_network();
  bool is_valid_host_address(const str& text);
  bool is_valid_netmask(const str& text);
  // The 15-character form of the address editor and back.
  static str pad_ip_address(const str& text);
  static str strip_ip_address(const str& text);
  void edit_ip_address_key(const str& key, str& text, int& cursor);

  // ---- The Edit screen (editor.cpp) ----
  static constexpr int kIdentities = 12;
  // Opens the Edit screen with the prompt.
  void open_prompt(const edit_prompt& prompt);
  void enter_on_edit();
  void user_input_on_edit();
  void leave_edit();
  bool key_on_edit(const str& key);
  void display_on_edit(bool full);
  bool edit_choice_is_selection() const;
  void start_edit_request(const challenge_entry& request);
  void return_from_edit();
  static void edit_cancel_timeout(void* edit, void*);
  static void edit_idle_timeout(void* edit, void*);
  str edit_choice_label(int index) const;
  int edit_choice_label_index() const;
  bool edit_back();
  bool edit_cancel();
  bool edit_confirm();
  // The steps of a confirmed value, by what the editor was opened for;
  // each returns what edit_confirm does (true: the editor stays open).
  bool edit_confirm_unnamed();
  bool edit_confirm_cmc(const str& text);
  bool edit_confirm_callback(const str& text);
  bool edit_confirm_http_client(const str& text);
  bool edit_confirm_choice(const str& text);
  bool edit_confirm_setting(const str& text);
  void edit_store_address(const str& text);
  void edit_store_on_off(bool on);
  bool run_edit_callback(const str& text, bool confirmed);
  void request_flash_store();
  bool edit_selection_action(const str& value);
  void store_edit_setting(const str& key, const str& text);
  void finish_edit();
  bool edit_admin_password(const str& text);
  // A refused password or PIN: the password field shows why until a key
  // is typed.
  void show_wrong_password();
  void edit_redirect_target(const str& text);
  bool edit_user_name(const str& text);
  void edit_fkey_value(const str& text);
  bool edit_cursor_key(const str& key);
  bool edit_typed_char(const str& key);
  void draw_password_field(int mode_key);

  // ---- Credential prompts (credentials.cpp) ----
  using credentials_callback = int (*)(void* context, const str& text, const str& step, int confirmed);
  // A server's challenge of identity index 0..11 for the realm.
  void challenge_user(int index, const str& realm);
  // The SIP password prompt of identity number 1..12 (another number: a
  // prompt for the realm alone).
  void prompt_credentials(gui_state return_state, int n, const str& realm);
  // identity number 1..12
  void apply_realm_credentials(int n);
  void prompt_http_client_user(int mode, const str& text);
  void queue_credential_steps(text_mode input, const str& user_title, const str& user_value, const str& password_title,
                              const str& password_value, const str& user_tag, const str& password_tag);
  void request_user_and_password(credentials_callback callback, void* context, const str& user_default,
                                 const str& password_default, const str& prefix);
  void request_login(const str& context, bool (*callback)(const str& text, const str& tag, int confirmed));

  // What the editor tells and asks the components above it.
  edit_event_list events;
  str setting(sid::setting_name id) { return settings_.setting(id); }
  str setting(aid::array_setting_name id, int index) { return settings_.setting(id, index); }

  // ---- State of the text entry ----
  str edit_buffer;
  int edit_cursor = 0;
  text_mode input_mode = text_mode::digits;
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
  gui_state dialog_return_state = gui_state::idle;  // where a dialog's credentials return to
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
  // Where the failed administrator logins in a row are counted.
  str admin_failures_file = "/qeltconfig/admin_failures";

 private:
  // The logon wizard's step as the screens answer it (0 without them).
  int wizard_step() const;
  timeout& inactivity_timer();
  // The failures counted in admin_failures_file (none without the file);
  // a count of 0 removes it.
  int admin_failures() const;
  void store_admin_failures(int n) const;

  // Stands in for the screens' inactivity timer while nobody gives it.
  timeout own_inactivity_timer_;
  gui_settings_view& settings_;
  gui_services& services_;
  identity_states identities_;
  gui_state_machine& machine_;
  SelectionListCtx& selection_list_;
  gui_display& display_;

  // A fresh number entry empties the typed text (edit_machine_answers.cpp).
  class machine_answers final : public state_machine_events {
   public:
    explicit machine_answers(gui_edit& edit) : edit_(edit) {}
    void typed_texts_cleared() override;

   private:
    gui_edit& edit_;
  };
  machine_answers machine_answers_{*this};
  state_machine_events_registration machine_subscription_;
};

// Registers the screens of the states this component owns (edit_states.cpp).
class gui_screen_stack;
void register_edit_states(gui_screen_stack& stack, gui_edit& edit);
// The text entry's answers to the state machine (edit_machine_answers.cpp),
// read from `settings`, the entry's own.
void register_edit_answers(gui_screen_stack& stack, gui_edit& edit, gui_settings_view& settings);
