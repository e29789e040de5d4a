#pragma once
// The GUI object. Only what the settings store uses is declared so far.

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "gui/tbook_entry.h"

class FkeyDefinition;
struct gui_fkey;

// One dial-plan template slot.
struct dialplan_template {
  str match;
  str timeout;
  str scheme;
  str user;
  str rewrite;
  int identity = -1;
};

struct line_status {
  static int call_state_from_name(const str& name);
};

class gui_object {
 public:
  static constexpr int kStateWizard = 7;
  static constexpr int kStateEdit = 16;
  static constexpr int kStateIdle = 29;
  static constexpr int kStateNone = 30;
  static constexpr int kDialplanSlots = 100;

  struct SelectionListCtx {
    bool ticker_running() const;
    void reset_ticker();
    void draw(bool now);
  };

  int state = kStateNone;
  list<str> gui_languages;
  list<str> gui_language_urls;
  list<str> web_languages;
  list<str> web_language_urls;
  int gui_language_index = 0;
  int gui_language_count = 0;
  int web_language_count = 0;
  int languages_changed = 0;
  bool logon_wizard_enabled = false;
  bool admin_mode = false;
  bool settings_refresh_active = false;
  int pin_failure_count = 0;
  int notify_settings_pending = 0;
  list<int> knocking_call_states;
  bool no_auto_logoff[12] = {};
  str current_ringer_script;
  timeout keyboard_lock_timer;
  timeout auto_logoff_timer;
  SelectionListCtx selection_list;
  list<tbook_entry> tbook_entries;
  dialplan_template dialplan[kDialplanSlots];

  int current_identity_number();
  void on_identity_settings_changed(int identity);
  bool identity_is_usable(int identity);
  void switch_identity(int direction);
  void set_identity_display_text(int identity_index, const str& text);
  WebUri identity_photo_uri(int identity);
  void set_identity_dialplan(int setting_id, int identity, const str& value);

  str fkey_setting_text(int index, int group);
  int fkey_identity(int index, int group);
  gui_fkey* get_fkey(int index, int group);
  void release_key_subscription(const FkeyDefinition& definition, gui_fkey* key);
  void SetupKey(int index, int group);
  void subscribe_expansion_keys(int flag);

  void set_display_light(int mode);
  void DisplayState(bool now, int arg);
  void setup_language(bool gui, bool web, bool force);
  void apply_tone_scheme(const str& value);
  void apply_timezone(int setting_id, const str& value);
  void set_utc_offset(int setting_id, const str& value);
  void apply_dst(int setting_id, const str& value);
  void set_contrast(int contrast);
  void apply_display_method(const str& value);
  void set_settings_refresh(const str& seconds);
  void update_redirection_state();
  void update_dnd_state();
  void send_action_url(const str& event, const str& text1, const str& text2, int flag);
  void keyboard_lock_timeout(void* arg1, void* arg2);
  void unregister_all_identities(void* arg1, void* arg2);
  str ringer_melody(int index);
  void init_regex_dialplan();
  void set_synth_mode(int mode, int audio_device, bool force);

  void tbook_load();
  void tbook_delete_all();
  void tbook_straiten();
  list<tbook_entry>::iterator tbook_find_by_id(int id);
  int tbook_free_id();
  void tbook_normalize_group(str& type, str& group);
  void clear_dialplan();
};
