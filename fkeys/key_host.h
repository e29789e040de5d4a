#pragma once
// key_host: what KeyHandler's key actions need of the GUI, one interface
// per part that answers it: the settings, the calls, the audio devices,
// the text entry, the call features, the contact and call lists, the
// phone book and the screens. The GUI's components implement their own
// part; tests record the calls, one fake for all parts.
//
// Calls are named by their channel id, no_call when there is none: the
// phone's own calls count up from 2 and incoming ones down from -1, so no
// call ever has 0. Identity indexes are 0..11.

#include <concepts>

#include "core/list.h"
#include "core/str.h"
#include "csta/call_control_host.h"

// The names the parts share.
struct key_types {
  // The screens the key actions test or open; other is every other one.
  enum class screen : int {
    other,
    menu,
    addressbook,
    tbook_entry,
    status_messages,
    calling,
    ringing,
    connected,
    transfer,
    holding,
    edit,
    change_presence,
    dialog,
    multicast,
  };
  // Audio devices.
  enum device : int { loudspeaker = 0, headset = 1, handset = 2 };
  // Contact-list managers.
  enum manager : int { abs = 1, ldap = 3, ocip = 4 };

  static constexpr int no_call = 0;

  struct call {
    int id = no_call;
    int state = CallState::connected;  // a CallState value
    bool incoming = false;
    str remote;  // name-addr of the far end
  };
};

class key_settings_host {
 public:
  virtual ~key_settings_host() = default;
  virtual bool setting_on(const char* name) = 0;
  virtual str setting(const char* name) = 0;
  // An identity setting of an index 0..11 (identity index + 1).
  virtual str identity_setting(const char* name, int index) = 0;
  virtual void set_setting(const char* name, const str& value) = 0;
};

// The channels, their mute and hold, dialling and the transfer marks.
class key_calls_host : public key_types {
 public:
  virtual ~key_calls_host() = default;
  // The channels in list order.
  virtual list<call> calls() = 0;
  // The ringing channel: the remembered one while it still rings, else the
  // first ringing one; no_call when none.
  virtual int ringing_call() = 0;
  virtual void toggle_mic_mute() = 0;
  virtual void toggle_ringer_mute() = 0;
  virtual void clear_early_media_mute() = 0;
  virtual bool transfer_selection() = 0;
  virtual void set_transfer_selection() = 0;
  virtual bool handset_lifted() = 0;
  virtual void reject_ringing_call() = 0;
  // Ends the connected or held call.
  virtual void connected_cancel() = 0;
  virtual void hold_all_calls() = 0;
  virtual void hold_call(int id, bool private_hold) = 0;
  // Dials with the key's own audio choice from the usable identity.
  virtual void dial(const str& number, const str& label) = 0;
  virtual void answer_call(int id) = 0;
  // Holds every connected or on-hold call.
  virtual void hold_other_calls() = 0;
  // True when a preselection number was put into the edit buffer.
  virtual bool apply_preselection() = 0;
  // Allocates a dial-prompt channel with the next id; false at the limit.
  virtual bool allocate_offhook_call() = 0;
  virtual void clear_calls(const list<unsigned>& ids) = 0;
  virtual void hold_calls(const list<unsigned>& ids) = 0;
  virtual void transfer_calls(int held, int id) = 0;
  virtual void set_transfer_call(int id) = 0;
  // The valid transfer channel; no_call when none.
  virtual int transfer_call() = 0;
  // The channel selected in the Holding screen; no_call when none.
  virtual int holding_selection() = 0;
};

class key_audio_host : public key_types {
 public:
  virtual ~key_audio_host() = default;
  virtual bool dual_audio() = 0;
  virtual void set_dual_audio(bool on) = 0;
  virtual int audio_device() = 0;
  // Between "MCPA START" and "MCPA STOP".
  virtual bool mcpa_active() = 0;
  virtual bool headset_inactive() = 0;
  virtual void set_headset_inactive(bool inactive) = 0;
  virtual bool audio_in_use() = 0;
  virtual void toggle_headset() = 0;
  virtual void toggle_speaker() = 0;
  virtual void set_audio_device(int device) = 0;
  virtual void set_speaker_dest(int route) = 0;
  virtual void route_to_earpiece(bool dual) = 0;
  // The tone and audio mode of the connected or held call re-applied.
  virtual void replay_call_tone() = 0;
};

// The edit buffer and the number being dialled.
class key_entry_host {
 public:
  virtual ~key_entry_host() = default;
  virtual void clear_edit_buffer() = 0;
  // Empties the edit buffer and the guesses, deletes offhook channels.
  virtual void tidy_number_entry() = 0;
  // The Edit_number handler given "ENTER".
  virtual int edit_number_enter() = 0;
  virtual void set_input_mode(int mode) = 0;
  virtual void set_cursor_mode(int mode) = 0;
};

// DND, the conference, transfer, deflection and the client matter code.
class key_features_host {
 public:
  virtual ~key_features_host() = default;
  virtual void toggle_dnd_all() = 0;
  // Cancel in a conference (short when short_cancel_denies_call is on).
  virtual void conference_cancel(const str& key, bool short_cancel) = 0;
  virtual void clear_conference_flag() = 0;
  virtual bool start_conference() = 0;
  virtual str preset_transfer_target() = 0;
  virtual void clear_preset_transfer_target() = 0;
  virtual void blind_transfer(int id, const str& target) = 0;
  // The next transfer of the call is private, without diversion.
  virtual void set_safe_transfer(int id) = 0;
  virtual void attended_transfer(int held, int id) = 0;
  virtual void deflect_call(int id, const str& target) = 0;
  virtual void cmc_for_active_call() = 0;
  // The CMC start event for the call, then the code entry.
  virtual void start_cmc_entry(int id) = 0;
};

// The contact-list and call-list screens.
class key_lists_host {
 public:
  virtual ~key_lists_host() = default;
  virtual void show_contact_list(int manager, const str& input_default, const str& sort, bool predict,
                                 bool transfer) = 0;
  virtual void open_contact_pool() = 0;
  virtual void open_call_lists(int type, bool transfer) = 0;
};

class key_phonebook_host {
 public:
  virtual ~key_phonebook_host() = default;
  // The phone-book entry of the number found or made (named when made),
  // marked "deny".
  virtual void block_number(const str& name, const str& uri) = 0;
  // Opens the address book (mode 0 all, 1 favourites) at its end.
  virtual void open_addressbook(int mode) = 0;
  // Opens the entry of the number, made and named when new.
  virtual void open_tbook_entry(const str& name, const str& uri) = 0;
};

// The screen shown, the menus, pop-ups and the keys' own screens.
class key_screens_host : public key_types {
 public:
  virtual ~key_screens_host() = default;
  virtual screen current_screen() = 0;
  virtual void goto_screen(screen s) = 0;
  virtual void goto_best_state(bool force) = 0;
  virtual bool is_conference() = 0;
  // A soft key (F1..F5) is being handled.
  virtual bool softkey_pressed() = 0;
  virtual bool identity_is_ocs() = 0;
  virtual void show_message(const str& title, const str& text, int ms) = 0;
  // The message key: the mailbox or the oldest text message.
  virtual void message_key(const str& key) = 0;
  virtual void redirect(bool off) = 0;
  virtual void park_call() = 0;
  virtual void open_menu_page(int page) = 0;
};

// The parts, handed to the key actions together.
struct key_host : key_types {
  key_settings_host& settings;
  key_calls_host& calls;
  key_audio_host& audio;
  key_entry_host& entry;
  key_features_host& features;
  key_lists_host& lists;
  key_phonebook_host& phonebook;
  key_screens_host& screens;

  key_host(key_settings_host& settings_part, key_calls_host& calls_part, key_audio_host& audio_part,
           key_entry_host& entry_part, key_features_host& features_part, key_lists_host& lists_part,
           key_phonebook_host& phonebook_part, key_screens_host& screens_part)
      : settings(settings_part),
        calls(calls_part),
        audio(audio_part),
        entry(entry_part),
        features(features_part),
        lists(lists_part),
        phonebook(phonebook_part),
        screens(screens_part) {}
  // One object that answers every part (a test's recorder).
  template <class all_parts>
    requires std::derived_from<all_parts, key_settings_host> && std::derived_from<all_parts, key_calls_host> &&
             std::derived_from<all_parts, key_audio_host> && std::derived_from<all_parts, key_entry_host> &&
             std::derived_from<all_parts, key_features_host> && std::derived_from<all_parts, key_lists_host> &&
             std::derived_from<all_parts, key_phonebook_host> && std::derived_from<all_parts, key_screens_host>
  key_host(all_parts& all)  // NOLINT(google-explicit-constructor)
      : key_host(all, all, all, all, all, all, all, all) {}
};
