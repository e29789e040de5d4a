#pragma once
// The GUI object; the SIP stack reaches it through call_events.

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "phone/canvas.h"
#include "settings/dialplan_template.h"
#include "settings/tbook_entry.h"
#include "sip/call_events.h"

class FkeyDefinition;
class from_to_spec;
struct gui_fkey;

struct line_status {
  str rx_packets_text;  // totals of the call's RTP stream
  str tx_packets_text;
  static int call_state_from_name(const str& name);
};

class gui_object : public call_events {
 public:
  static constexpr int kStateWizard = 7;
  static constexpr int kStateEdit = 16;
  static constexpr int kStateIdle = 29;
  static constexpr int kStateNone = 30;
  static constexpr int kDialplanSlots = kDialplanTemplateSlots;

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

  // The frame buffer of the display.
  Canvas canvas;
  // Set while a key event from lid is handed to OnKey; softkey_pressed for
  // the keys F1 to F5.
  bool key_from_device = false;
  bool softkey_pressed = false;
  str expansion_version;
  int expansion_count = 0;
  bool mcpa_active = false;
  int audio_device = 0;  // 1 headset, 2 handset, other loudspeaker
  // Ethernet port texts: the network port and the PC port.
  str net_speed_text;
  str net_link_text;
  str pc_speed_text;
  str pc_link_text;

  void init();
  void load_config() override;
  static bool is_valid_ip_address(const str& text);
  using mb_function = str (*)(const str& arguments);
  void MbAddVar(const str& name, const str& kind, mb_function handler, const str& value, bool global);
  static str acd_states_function(const str& arguments);
  // True when the screen must be redrawn.
  bool OnKey(const str& key, bool pressed, bool press_release);
  // Clears the key-busy flag of the top minibrowser context when it is
  // active and belongs to the current state (or to none).
  void mb_release_key_busy();
  void on_ethernet_replug(bool link_up);
  void OnWirelessMessage(const str& value, int flag);
  line_status* find_channel_by_id(const str& id) override;
  void end_call_by_id(int id);
  void show_message(const str& title, const str& text, int ms, int flag) override;
  // Some identity has a stored address and is registered.
  bool any_identity_usable();
  str memory_statistics();
  bool display_disabled();
  void flush_overlay();
  bool is_non_call_state();

  int current_identity_number();
  void on_identity_settings_changed(int identity);
  bool identity_is_usable(int identity);
  void switch_identity(int direction);
  void set_identity_display_text(int identity_index, const str& text);
  WebUri identity_photo_uri(int identity) override;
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
  void send_action_url(const str& event, const str& text1, const str& text2, int flag) override;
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
  // The phone book changed: marked dirty, stored to flash, the XCAP
  // client told.
  void tbook_changed();
  // Resets the change mark of every phone-book entry.
  void tbook_clear_marks();
  // Opens the Edit state for the web client's credentials: the user name
  // ("HTTP_CLIENT_USER"), or a phone number ("HTTP_CLIENT_PHONE_NUM") for
  // mode 1, then the password; the answer goes to webclient::restart_request.
  void prompt_http_client_user(int prompt_mode, const str& user);
  void clear_dialplan();
  // ---- Call handling callbacks of the SIP core -----------------------------
  void if_ring(const str& call_id, int remote_ice, const str& caller, const str& other_party, const str& alert_uri,
               const str& identity, const str& reply_number, int security_flags, const str& request_uri,
               const str& alert_by_url, int intercom, int redirection, const list<str>& history_info,
               const str& subject, const str& call_center) override;
  void if_ring_ice_ok(const str& call_id) override;
  void if_ringing(const str& call_id, const str& progress, const str& uri, int security_flags) override;
  void if_connected(const str& call_id, int security_flags, int ice_result) override;
  void if_talkagain(const str& call_id, int security_flags) override;
  void if_state(const str& call_id, const str& status_line) override;
  void if_remote_party(const str& call_id, const str& remote, const str& number, const str& display, int force,
                       int on_behalf_of, int asserted, int alert_class) override;
  void if_alert_info(const str& alert_uri, const str& info) override;
  void if_incoming_call_info(const str& call_id, const str& answer_after, const str& cwi,
                             const str& appearance_index) override;
  void if_challenge(const str& identity, const str& realm, const str& user) override;
  void reset_channel_text(const str& call_id) override;
  void SipReportsEndOfIncomingCall(const str& call_id, const str& code, const str& reason, const str& accepted_by,
                                   int failure_code) override;
  void set_fkey_dialog_state(const str& uri, const str& state) override;
  void if_busy(const str& call_id, const str& reason, const str& detail) override;
  void if_unreach(const str& call_id, const str& reason, const str& detail) override;
  void if_call_failed(const str& call_id, const str& kind) override;
  // ---- Responses, registration and plug-and-play ---------------------------
  void If_Registration(const str& kind, const str& state, const str& identity, const str& address,
                       const str& status_text) override;
  void If_logoff(int identity, int arg) override;
  int if_bossadmin_key(int identity, const str& uri) override;
  void IfOcsBossAdminState(int key, int state) override;
  void reset_identity_states(bool keep_no_auto_logoff) override;
  bool has_channel(const str& sip_call_id) override;
  bool is_shared_line(int identity) override;
  str make_dial_uri(const str& text, int identity) override;
  void if_early_media(const str& call_id) override;
  void ring_or_early_media(const str& call_id, const str& ssrc) override;
  void InterfaceCallProgress(const str& id, bool flag) override;
  void if_hold(const str& call_id) override;
  // ---- Hold, call actions, transfer (SIP core callbacks) -------------------
  void if_call_changed(const str& call_id) override;
  void if_call_finished(const str& call_id) override;
  void if_hold_reject(const str& call_id, int code) override;
  void InterfaceRetrieveRejected(const str& call_id, int code) override;
  void if_transfer_done(const str& call_id, int flag) override;
  void if_refer(const str& call_id, const str& request_uri, const str& local_party, const str& target) override;
  void if_set_channel_text(const str& call_id, const str& text) override;
  void InterfaceWaitingOnNtp() override;
  // The function key's setting after its type word, and its identity number.
  str fkey_value(int key) override;
  str fkey_identity_text(int key) override;
  // Call id of the first channel that is connected (or, with holding_too,
  // connected or holding); empty when none.
  str connected_channel_call_id(bool holding_too) override;
  // Reads and clears the channel's private-transfer mark.
  bool take_private_transfer(const str& call_id) override;
  // ---- Transfer progress (sip-hold) ------------------------------------------
  // Forgets the contact record of the call's channel.
  void drop_first_channel_contact(const str& call_id) override;
  // ---- In-dialog MESSAGE and NOTIFY (SIP core callbacks) -------------------
  // The peer's "talk" or "hold" event on the call.
  void if_talk_hold_event(const str& call_id, const str& event) override;
  // A desktop text of the identity (index as decimal text), to show on the
  // call with that SIP Call-ID or keep for the identity.
  void if_desktop_message(const str& identity, const str& content_type, const str& encoding, const str& body,
                          const from_to_spec& from, const str& sip_call_id) override;
  // A text message to the address `to` (name-addr text) from `from_uri`.
  void if_mwi_account(const str& to, const str& from_uri, const str& body) override;
  // ---- Subscriptions and event packages (SIP callbacks) ---------------------
  void if_shared_line_state(const str& uris, const str& appearance, const str& state) override;
  void if_line_seize(const str& call_id, bool active) override;
  void if_check_sync() override;
  void if_xml_notify(const str& body) override;
  void if_message_summary(int identity, const str& from, const str& body) override;
  void if_x_buttons(const str& identity, const str& from, const str& body) override;
  void add_number_guesses(const list<str>& lines, const list<str>& addresses) override;
  void if_number_guess(const str& guess) override;
  void if_proxy_config(const str& server) override;
  void if_dialog(const str& name, const str& state, const str& entity_uri) override;
  void if_dialog_key_state(const SubscriptionConfig& key, const str& state, const str& entity_uri, const str& caller,
                           const str& callee, const str& replaces, const str& pickup_uri) override;
  void if_fkey_notify(const xml_tree& document, const str& part) override;
  void set_feature_event_refused(bool refused) override;
  void set_importing_settings(bool on) override;
  void set_cmc_events(bool on) override;
  bool update_parked_call(const str& sip_call_id, const str& remote, const str& target) override;
  void if_key_mapping(const str& call_id, const str& body) override;
  void if_sipfrag_to(const str& call_id, const str& to) override;
  void if_call_waiting_info(const str& caller, const str& sip_call_id, const str& tone) override;
  str shared_line_uris(const str& uri) override;
  int identity_for_address(const str& address, bool exact_only) override;
  int redirect_timeout_seconds(int identity_number) override;
  int ringback_cycle_ms(const str& tone_scheme) override;
  str format_remote_identity(const str& party) override;
  // ---- What the web server reads and calls ---------------------------------
  // Sends the present call state to a new push client.
  void push_web_line_state();
  // The GUI state and the identities as text for the diagnostic pages.
  str html_state_dump();
  str html_identities_dump();
  // The name of a GUI state number; "unknown" outside the table.
  static str state_name(int state);
  // The address of identity 1 to 12; empty when it has none.
  str identity_address(int identity);
  // The identity number (0 for none) and its address of a line text such
  // as "line3".
  int identity_address_of_line(const str& line, str& address);
  // The HTML state of the registration of identity index 0 to 11.
  str registrations_html(int index, int flag);
  // The minibrowser context stack: its entries, and the URL history and
  // the soft keys of the front context.
  int mb_stack_size();
  int mb_url_history_size();
  int mb_softkey_count();
  // The variable store of a key: its type and state texts and its scalar
  // and array variables ("name = value" in key order); false when the
  // group has no key of that index.
  bool fkey_store(int index, int group, str& type, str& state, list<str>& variables, list<str>& arrays);
  // Phone book: the entry of a number, an attribute by number (1 name, 2
  // number, 3 index, 4 contact type, 5 context, 6 first name, 7 last name,
  // 8 number type, 9 group, 18 photo ...), the kind of an entry (1 plain,
  // 2 group master, 3 member), a master's members, a list without the
  // entries whose attribute equals a text (with keep_matching, without the
  // others), and the display texts and indexes of a list.
  list<tbook_entry>::iterator tbook_find_by_number(const str& number, bool line_qualified);
  str tbook_get_attribute(const tbook_entry& entry, int type, bool follow_master);
  int tbook_entry_kind(const tbook_entry& entry);
  void tbook_collect_members(const tbook_entry& entry, list<tbook_entry>& members);
  void tbook_filter_list(list<tbook_entry>& entries, int attribute, const str& text, bool keep_matching);
  void tbook_list_texts(const list<tbook_entry>& entries, int style, list<str>& items, list<str>& values,
                        list<str>& extras);
  // The rows of the last uploaded phone-book file, for the import preview.
  list<str> tbook_upload_rows;
};
