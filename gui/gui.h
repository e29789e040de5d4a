#pragma once
// The GUI object: the composition root of the phone's user interface.
// Exactly one exists, a member of the phone object, rebuilt with the phone
// when lid reconnects. It is handed the objects below it and its host
// (gui_services) at construction, builds the GUI's components in layer
// order and wires their events to each other; callers reach a component
// through its accessor. The SIP stack reaches it through call_events,
// provisioning through provisioning_host.

#include <cstdint>
#include <memory>

#include "Common/eventloop/timer.h"
#include "contacts/contact_manager_registry.h"
#include "contacts/tbook_records.h"
#include "core/list.h"
#include "core/records.h"
#include "core/smap.h"
#include "core/str.h"
#include "core/uri.h"
#include "core/url_fetch.h"
#include "fkeys/fkey_definition.h"
#include "gui/base/gui_records.h"
#include "gui/base/settings_screen.h"
#include "gui/call_features/call_features_sip_subscriber.h"
#include "gui/calls/calls_sip_subscriber.h"
#include "gui/edit/challenge_entry.h"
#include "gui/fkey_actions/keys_sip_subscriber.h"
#include "gui/action_urls/action_urls_calls_subscriber.h"
#include "gui/action_urls/action_urls.h"
#include "gui/audio/audio_key_answers.h"
#include "gui/base/key_setting_answers.h"
#include "gui/call_features/call_features_key_answers.h"
#include "gui/calls/calls_key_answers.h"
#include "gui/dialing/dialing_key_answers.h"
#include "gui/lists/lists_key_answers.h"
#include "gui/phonebook/phonebook_key_answers.h"
#include "gui/screens/screens_key_answers.h"
#include "gui/action_url_answers.h"
#include "gui/audio/audio.h"
#include "gui/gui_call_features.h"
#include "gui/gui_call_lists.h"
#include "gui/gui_calls.h"
#include "gui/gui_constants.h"
#include "gui/gui_dialing.h"
#include "gui/display/display.h"
#include "gui/gui_display_wiring.h"
#include "gui/gui_edit.h"
#include "gui/gui_fetch_wiring.h"
#include "gui/fetch/fetch.h"
#include "gui/base/services.h"
#include "provisioning/provisioning_host.h"
#include "gui/gui_identities_host.h"
#include "gui/gui_keys.h"
#include "gui/gui_minibrowser.h"
#include "gui/keys/keys_browser_answers.h"
#include "gui/screens/screens_browser_answers.h"
#include "gui/gui_phonebook.h"
#include "gui/screens/screens.h"
#include "gui/gui_sip_subscriber.h"
#include "gui/identities/identities_sip_subscriber.h"
#include "gui/phonebook/phonebook_sip_subscriber.h"
#include "gui/dialing/dialing_sip_subscriber.h"
#include "gui/screens/screens_sip_subscriber.h"
#include "gui/action_urls/action_urls_sip_subscriber.h"
#include "gui/base/settings_screen.h"
#include "device/canvas.h"
#include "gui/edit/challenge_entry.h"
#include "gui/gui_state_machine.h"
#include "gui/web_push/web_commands.h"
#include "gui/web_push/web_push.h"
#include "gui/web_push/web_status.h"
#include "gui/web_push/web_push_calls_subscriber.h"
#include "gui/push_party_texts.h"
#include "gui/screens_answers.h"
#include "gui/web_command_steps.h"
#include "gui/state/gui_state.h"
#include "provisioning/provisioning.h"
#include "settings/dialplan_template.h"
#include "settings/setting_ids.h"
#include "settings/tbook_entry.h"
#include "sip/call_events.h"
#include "sip/ice/rtpport.h"
#include "gui/lists/call_list_screens.h"
#include "gui/lists/contact_list_screens.h"

class from_to_spec;
class settings;
class contact_list_events;

// A `$`-function of the minibrowser's documents that the GUI or the phone
// registers: the argument text in, the value out.
using mb_function = str (*)(const str& arguments);

class gui_object : public call_queries, public canvas_owner, public provisioning_host {
 public:
  // The settings the GUI reads and the services it works with.
  explicit gui_object(const gui_services& services);
  ~gui_object() override;
  gui_object(const gui_object&) = delete;
  gui_object& operator=(const gui_object&) = delete;

  // Start-up, once per connection to lid (gui_startup.cpp).
  void init();

  // ---- Settings and the current identity ----------------------------------
  // The text of a scalar setting, of an indexed one (per-identity settings
  // take 1..12); empty outside the store's range or without a store.
  str setting(sid::setting_name id);
  str setting(aid::array_setting_name id, int index);
  // A negative index reads scalar `id`, else indexed `id` at `index`; an id
  // outside the store's range gives the empty text, respectively false.
  str setting_or_empty(int id, int index);
  bool setting_bool(int id, int index = -1);
  // 1..12.
  int current_identity_number();
  settings* store() const override { return store_; }
  const gui_services& links() const { return links_; }

  // ---- Entry points that join several components ----------------------------
  // Virtual so that tests can watch what reaches the state machine.
  virtual bool on_key(const str& key) { return machine_.on_key(key); }
  // Reports a step of the state machine to lid ("STATE"); virtual so that
  // tests can watch the steps.
  virtual void send_state_step(gui_state s, const char* method);
  void OnWirelessMessage(const str& value, int) { audio_.OnWirelessMessage(value, dialing_.is_dialing()); }
  // A completion request got no answer; a text not empty is shown as the
  // completion while none is.
  void if_completion_failed(const str& text);
  void apply_display_method(const str& value);
  void setup_language(bool gui, bool web, bool force);
  void load_config();
  // The diagnostic pages' GUI state and memory figures.
  str html_state_dump();
  str memory_statistics();
  // The completion of the Menu's login prompt: does nothing, gives value.
  static int ignore_login_result(const void* context, const void* text, int value);
  bool key_on_registrations(const str& key);

  // ---- What the lower libraries ask (call_queries, canvas_owner) -------------
  line_status* find_channel_by_id(const str& id) override;
  bool has_channel(const str& sip_call_id) override;
  bool any_identity_configured() override;
  str make_dial_uri(const str& text, int identity) override {
    return dialing_.make_dial_uri(text, static_cast<unsigned>(identity), false, false, false);
  }
  str fkey_value(int key) override { return keys_.fkey_value(key); }
  str fkey_identity_text(int key) override { return keys_.fkey_identity_text(key); }
  bool is_shared_line(int identity) override { return keys_.is_shared_line(identity); }
  int if_bossadmin_key(int identity, const str& uri) override { return keys_.if_bossadmin_key(identity, uri); }
  str shared_line_uris(const str& uri) override { return keys_.shared_line_uris(uri); }
  str connected_channel_call_id(bool holding_too) override;
  bool take_private_transfer(const str& call_id) override;
  bool update_parked_call(const str& sip_call_id, const str& remote, const str& target) override;
  int identity_for_address(const str& address, bool exact_only) override;
  int redirect_timeout_seconds(int identity_number) override;
  int ringback_cycle_ms(const str& tone_scheme) override { return audio_.ringback_cycle_ms(tone_scheme); }
  str format_remote_identity(const str& party) override;
  WebUri identity_photo_uri(int identity) override;
  WebUri replace_query_variables(const WebUri& url, const str& call_id, const str& led_text) override;
  bool display_disabled() override { return display_.display_disabled(); }
  // The recording mark is the canvas's only overlay.
  void flush_overlay() override { display_.draw_recording_dot(); }
  audio_icon audio_device_icon() override;
  DisplayDevice* canvas_display() override;
  // Replaces the last provisioning pop-up by one with the language texts
  // of the two keys; `id` becomes the stored provisioning message id.
  void show_provisioning_message(const str& title_key, const str& text_key, int ms, int id) override;

  // ---- Minibrowser ----------------------------------------------------------
  // True when the open minibrowser document owns the screen.
  bool minibrowser_owns_screen() const;
  // The minibrowser's document closed; with `suspend` it stays on the
  // stack (a state change away from it), with `all` every one goes.
  void MbClose(bool suspend = false, bool all = false);
  void MbRefresh();
  // A question with up to three answers, the minibrowser's decision screen;
  // the answer ("yes", "no" or "abort") runs as the action's fragment
  // command.
  void show_decision(const str& title, const str& text, bool yes, bool no, bool abort,
                     const str& action) override;
  void show_message(const str& title, const str& text, int ms, int flag) override;
  // Closes the pop-up `id`; with `stay`, without returning to the state
  // saved before it.
  void close_message(int id, bool stay = false);
  void MbRegisterFunctions();
  // A `$`-function (or, without one, a value) of the documents
  // (gui/minibrowser/function_vars.cpp).
  void MbAddVar(const str& name, const str& kind, mb_function handler, const str& value, bool global);
  // Opens a built-in document of the page folder (such as
  // "xml/gui/message.xml"); false, opening nothing, when it is missing.
  bool MbOpenXml(const str& path, bool new_context = false, const str& fragment = str(), bool trusted = false);
  void mb_release_key_busy();
  static str acd_states_function(const str& arguments);
  // The minibrowser context stack: its entries, and the URL history and
  // the soft keys of the front context.
  int mb_stack_size();
  int mb_url_history_size();
  int mb_softkey_count();
  // Minibrowser: a document opened from its text or address, the screen
  // brought up.
  void MbOpenUrl(const str& source, bool new_context, const WebUri& uri);
  // A document fetched into the front context (the web interface's
  // minibrowser page), the URL's "$" query values filled in.
  void MbFetchDocument(const WebUri& uri);
  // True while the minibrowser shows its front context.
  bool mb_shows_context();

  // ---- The contact-list screens, linked to this GUI on first use -------------
  void link_contact_lists();
  ContactUtils& contact_list_screen();

 private:
  gui_services links_;
  settings* store_ = nullptr;
  // Each component's screens onto the screen stack.
  void register_states();

 public:
  // ---- The components, in the order they are built ------------------------
  // The screen stack the components register their screens on, and the
  // state machine that walks it.
  gui_state_machine& state_machine() { return machine_; }
  gui_screen_stack& screen_stack() { return screen_stack_; }
  friend class gui_state_machine_reactions;  // the machine's events reach the GUI's own steps

  gui_screen_stack screen_stack_;
  gui_state_machine machine_{screen_stack_};
  gui_state_machine_reactions machine_reactions_{*this};
  state_machine_events_registration machine_subscription_{machine_.events, machine_reactions_};
  // The soft-key row, the display light and the canvas; it flushes to this GUI.
  gui_display& display_component() { return display_; }
  gui_display display_{links_.settings, links_.lpcp, links_.host, machine_, *this};
  // The selection list, on the display's canvas.
  SelectionListCtx selection_list{&display_.canvas, this, &links_.settings, &machine_.state};
  gui_display::list_answers display_list_answers_{display_, selection_list};
  // ---- Minibrowser (gui_minibrowser.cpp; built after the fetches) ----
  gui_minibrowser& mb_component() { return mb_; }
  // Every document closed without a state change (the GUI's own screens
  // that replace them).
  void mb_clear_contexts();
  // The call lists and their screens, the contact-list screens.
  gui_call_lists call_lists_glue{*this};
  CallLists call_lists{call_lists_glue, links_.emergency};
  CallListsUtils call_list_screens_{links_.settings, call_lists, links_.contacts, links_.presence};
  call_list_events_registration call_list_subscription_{call_list_screens_.events, call_lists_glue};
  ContactUtils contact_list_screens_{links_.settings,     links_.contacts,    links_.sip, links_.presence,
                                     links_.call_control, call_list_screens_, machine_};
  // What the contact-list screens ask above them, linked at start-up.
  std::unique_ptr<contact_list_events> contact_list_links_;
  CallListsUtils& call_list_screen() { return call_list_screens_; }
  friend class gui_call_lists;
  // What KeyHandler's key actions ask of the GUI, each part answered by
  // its own component (built after it). Set before the keys, which keep it.
  key_host key_actions{key_settings_,        calls_key_answers_, audio_key_answers_,     dialing_key_answers_,
                       features_key_answers_, lists_key_answers_, phonebook_key_answers_, screens_key_answers_};
  key_setting_answers key_settings_{links_.settings};
  lists_key_answers lists_key_answers_{contact_list_screens_, call_list_screens_};

  // ---- What provisioning asks of the GUI --------------------------------------
  provisioning_data& provisioning() override { return links_.provisioning; }
  dns_resolver& resolver() override { return links_.dns; }
  str page_dir() const override { return links_.host.page_dir(); }
  bool screen_idle() const override { return machine_.state == gui_state::idle; }
  bool has_calls() const override { return !calls_.channels.empty(); }
  int screen_state_number() const override { return gui_state_number(machine_.state); }
  void open_wizard() override;
  bool reload_requested() const override { return screens_.settings_reload_requested != 0; }
  void clear_reload_request() override { screens_.settings_reload_requested = 0; }
  void close_provisioning_message() override;
  language_lists languages() override;
  void gui_texts_changed(bool redraw) override;
  void request_reboot() override { links_.host.request_reboot(false, false); }
  void start_tr69() override { links_.host.start_tr69(); }
  void request_plug_and_play() override;
  void set_update_confirmation_pending(bool pending) override { links_.host.set_update_confirmation_pending(pending); }
  void reset_failed_update() override { links_.host.reset_failed_update(); }
  void reload_moh_file() override;
  void clear_failed_update() override { links_.host.clear_failed_update(); }

  // The audio keeps a reference to the calls' ring timer.
  gui_audio& audio_component() { return audio_; }
  gui_audio audio_{links_.settings, links_.media, links_.lpcp, links_.mwi, machine_, calls_.ring_timer, links_.fetches};
  audio_key_answers audio_key_answers_{audio_};

  gui_calls& calls_component() { return calls_; }
  // The identities come first: the calls read their states.
  gui_identities identities_{links_.settings, machine_, links_};
  gui_identities_reactions identities_reactions_{*this};
  identities_events_registration identities_subscription_{identities_.events, identities_reactions_};
  // The text entry, before the calls and the dialling, which type into it.
  gui_edit& edit_component() { return edit_; }
  gui_edit edit_{links_.settings, links_, identities_.identities, machine_, selection_list, display_};
  gui_edit_reactions edit_reactions_{*this};
  edit_events_registration edit_subscription_{edit_.events, edit_reactions_};

  gui_calls calls_{links_.settings, links_, identities_, audio_, display_, edit_, machine_, &call_lists};
  calls_sip_subscriber calls_sip_{calls_, links_.sip_events};
  calls_key_answers calls_key_answers_{calls_, identities_, audio_, links_.call_control};
  // The calls' events for the components above that do not subscribe yet.
  gui_calls_listener calls_listener_{*this, calls_.events};

  gui_dialing& dialing_component() { return dialing_; }
  gui_dialing dialing_{links_.settings, links_, selection_list, identities_,
                       machine_,      display_,        edit_,  audio_,         calls_,     call_lists,
                       contact_list_screens_};
  gui_dialing_reactions dialing_reactions_{*this};
  dialing_events_registration dialing_subscription_{dialing_.events, dialing_reactions_};
  dialing_key_answers dialing_key_answers_{dialing_, edit_, calls_};

  gui_identities& identities_component() { return identities_; }

  gui_phonebook& phonebook_component() { return phonebook_; }
  // The phone book's and the screens' timer for screens that end a while
  // after the last key.
  timeout inactivity_timer;
  gui_phonebook phonebook_{links_.settings,
                           links_,
                           machine_,
                           display_,
                           selection_list,
                           identities_,
                           edit_,
                           audio_,
                           calls_,
                           contact_list_screens_,
                           inactivity_timer,
                           [this](unsigned, const str&, unsigned) { machine_.DisplayState(false, false); }};
  gui_phonebook_reactions phonebook_reactions_{*this};
  phonebook_events_registration phonebook_subscription_{phonebook_.events, phonebook_reactions_};
  phonebook_key_answers phonebook_key_answers_{phonebook_, machine_};

  // The display's events and questions that no one component above it answers.
  gui_display_wiring display_wiring_{*this};

  // The keys, the keyboard lock, the function keys' records and the LEDs.
  gui_keys& keys_component() { return keys_; }
  gui_keys keys_{links_.settings, links_,  machine_,           identities_, audio_,   display_,
                 edit_,           calls_,  call_list_screens_, key_actions, dialing_.key_definitions()};
  gui_keys_listener keys_listener_{*this, keys_.events};
  // lid's count of expansion modules, for the keys and the action URLs.
  void set_expansion_module_count(int count) {
    keys_.expansion_module_count = count;
    action_urls_.set_expansion_module_count(count);
  }

  // Transfer, conference, park, completion, redial, redirection, dialogs
  // and multicast.
  gui_call_features& call_features_component() { return features_; }
  gui_call_features features_{calls_, links_, machine_, identities_, audio_,
                             display_, edit_, keys_,  selection_list};
  friend class gui_call_features_listener;  // the calls, action URLs, messages and multicast page it hands on
  gui_call_features_listener features_listener_{*this, features_.events};
  call_features_sip_subscriber features_sip_{features_, links_.sip_events};
  features_key_answers features_key_answers_{features_, calls_};

  // The fetches by scheme, the provisioning pop-up and the software update.
  gui_fetch& fetch_component() { return fetch_; }
  gui_fetch fetch_{links_.settings, links_.web_client, links_.tftp};
  // The fetches' events, answered on the provisioning and the browser.
  gui_fetch_wiring fetch_wiring_{*this};

  // The browser on the display, the text entry, the calls and the
  // call-list screens, with its host; built after the components it is
  // handed.
  gui_minibrowser mb_{*this,        display_,           edit_,
                      links_.settings, machine_,          selection_list,
                      fetch_,         audio_,             calls_,
                      identities_,    call_list_screens_, contact_list_screens_,
                      inactivity_timer, screen_stack_};
  keys_browser_answers keys_browser_answers_{keys_, mb_.browser.events};

  // What the configurable keys do.
  gui_fkey_actions& fkey_actions_component() { return fkey_actions_; }
  gui_fkey_actions fkey_actions_{dialing_.key_definitions(), links_.settings, links_, machine_, identities_, audio_, edit_,
                                 calls_, keys_, fetch_};
  gui_fkey_actions::list_answers fkey_list_answers_{fkey_actions_, selection_list};
  keys_sip_subscriber keys_sip_{keys_, fkey_actions_, links_.sip_events};

  // The call view pushed to the web pages.
  gui_web_push& web_push_component() { return web_push_; }
  gui_web_push web_push_{links_.settings, links_.host, calls_, call_list_screen()};
  // The party texts of the pushed view are the phone book's.
  push_party_texts push_party_texts_{*this, web_push_.events};
  web_push_calls_subscriber web_push_calls_{web_push_, calls_.events};

  // The idle, menu, settings and wizard screens, on the browser's documents.
  gui_screens& screens_component() { return screens_; }
  // The documents on this GUI's browser.
  screen_documents screen_documents_{[this] { return &mb_.browser; },
                                     [this]() -> minibrowser::browser& { return mb_.browser; }};
  // The action URLs are built below; the screens ask them only once running.
  gui_screens screens_{links_,
                       {display_, selection_list, machine_, identities_, audio_, keys_, call_lists, calls_.ring_timer,
                        calls_, edit_, web_push_, dialing_, phonebook_, features_, fkey_actions_, inactivity_timer,
                        screen_documents_, action_urls_}};
  // What the screens tell this GUI: the provisioning's steps, the pop-ups
  // and the emergency location page.
  screens_answers screens_answers_{*this, screens_.events};
  screens_key_answers screens_key_answers_{screens_, machine_, keys_, identities_, fkey_actions_};

  // The status texts of the web pages.
  gui_web_status& web_status_component() { return web_status_; }
  gui_web_status web_status_{links_, calls_, identities_, display_, machine_, selection_list, call_lists};
  // The call commands of the web pages and CTI clients.
  gui_web_commands& web_commands_component() { return web_commands_; }
  gui_web_commands web_commands_{links_.settings, links_.host, calls_, audio_, identities_, machine_};
  // What the web commands ask of the call features, the dial plan, the
  // keys and the call lists.
  web_command_steps web_command_steps_{*this, web_commands_.events};

  // The action URLs and their "$" query values.
  gui_action_urls& action_urls_component() { return action_urls_; }
  gui_action_urls action_urls_{links_.settings, links_.sip, calls_, identities_, links_.fetches};
  // The answers to action URLs go to the minibrowser.
  action_url_answers action_url_answers_{*this, action_urls_.events};
  action_urls_calls_subscriber action_urls_calls_{action_urls_, calls_.events};
  // What the documents ask of the components beside the browser.
  screens_browser_answers screens_browser_answers_{
      {identities_, dialing_, features_, phonebook_, fkey_actions_, action_urls_}, mb_.browser.events};

  // The SIP stack's reports that a component handles alone, and those for
  // the GUI object itself.
  identities_sip_subscriber identities_sip_{identities_, links_.sip_events};
  phonebook_sip_subscriber phonebook_sip_{phonebook_, links_.sip_events};
  dialing_sip_subscriber dialing_sip_{dialing_, identities_, links_.sip_events};
  screens_sip_subscriber screens_sip_{screens_, links_.sip_events};
  action_urls_sip_subscriber action_urls_sip_{action_urls_, links_.sip_events};
  gui_sip_subscriber sip_subscriber_{*this, links_.sip_events};
};
