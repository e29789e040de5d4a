// Key entry: the one path from a key event (lid's keypad and hook switch,
// the expansion module, the web, timers) to the screen state machine. It
// tracks the keys for multi-tap timing, filters bouncing and crossed keypad
// events, applies the emergency-call filter and the keyboard lock, turns
// held keys ("*", CANCEL, DND, "#") and the hook switch into their actions,
// maps the soft keys and translates some keys. Times are read from the
// monotonic clock.

#include "Common/dns/dns_resolver.h"
#include "core/log.h"
#include "core/lpcp_link.h"
#include "csta/call_control.h"
#include "models/presence.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui_object.h"
#include "phone/device/media_interface.h"
#include "sip/sip_interface.h"
#include "settings/language.h"
#include "utils/call_lists_utils.h"

namespace {

constexpr int kCancelHoldMs = 2000;
constexpr int kDndHoldMs = 2000;
constexpr int kHashHoldMs = 500;
constexpr int kStarHoldMs = 1000;      // the text-entry mode changes
constexpr int kOnhookDebounceMs = 150;

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

void* seconds_arg(int secs) { return reinterpret_cast<void*>(static_cast<intptr_t>(secs)); }

}  // namespace

// ONHOOK and OFFHOOK. Returns the result when the key ends here.
bool gui_object::hook_key(const str& key, bool& handled) {
  handled = false;
  if (key == "ONHOOK") {
    if (onhook_delivered == 0) {
      handled = true;
      TIMEOUT_START(keys_.onhook_delay_timer, kOnhookDebounceMs, onhook_delay_timeout, 0, this, nullptr);
      return true;
    }
    if (log_get_level(LOG_MOD_GUI) >= 6)
      log_printf(LOG_INFO, LOG_MOD_GUI, "Hook switch pressed in state %s (%d)\n", state_name(state).c_str(),
                 gui_state_number(state));
    handset_off_hook = 0;
    channel_iterator talking = find_channel(line_status::connected);
    send_action_url("onhook", talking.valid() ? str(talking->id, 0) : str(), str(), 0);
    onhook_delivered = 0;
    if (setting_bool(sid::pbx_buttons)) {
      for (int k = 0; k < kFkeys; ++k) {
        if (fkey_type(k) != "button") continue;
        int led = parse_led_key(fkey_value(k));
        if (led < 0 || led >= kRemoteKeys || fkey_remote_states[led].action != "message") continue;
        send_button_event(led, fkey_identity_text(k).field(0, ' ').to_int(0) - 1, 0);
        break;
      }
    }
    return false;
  }
  if (key == "OFFHOOK") {
    keys_.onhook_delay_timer.stop();
    if (handset_off_hook != 0) {
      handled = true;
      return true;
    }
    if (log_get_level(LOG_MOD_GUI) >= 6)
      log_printf(LOG_INFO, LOG_MOD_GUI, "Hook switch released in state %s (%d)\n", state_name(state).c_str(),
                 gui_state_number(state));
    onhook_delivered = 0;
    handset_off_hook = 1;
    channel_iterator ringing = ringing_channel();
    if (!find_channel(line_status::connected).valid() && ringing.valid() && setting_bool(sid::offhook_accept_calls)) {
      send_action_url("offhook", str(ringing->id, 0), str(), 0);
      connect_channel_on_handset(ringing);
      handled = true;
      return true;
    }
    send_action_url("offhook", str(), str(), 0);
  }
  return false;
}

bool gui_object::OnKeyWithoutKeyTracking(const str& key_in, bool pressed, bool keypad) {
  str key = key_in;
  if (key.empty()) return false;
  if (keypad && keys_.key_filtered_by_keypad(key, pressed)) return false;
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "gui_object::OnKey(%s, %d), State %s (%d)\n", gui_keys::logged_key(key), pressed ? 1 : 0,
               state_name(state).c_str(), gui_state_number(state));

  channel_iterator talking = find_channel(line_status::connected);
  if (talking.valid() && talking->is_emergency() &&
      EmergencyCalls::is_key_refused(key, setting(sid::emergency_accepted_callkeys))) {
    show_message(get_text(1142), get_text(1208), 2000, 0);
    return false;
  }
  key_tone_and_dtmf(key, pressed);

  bool locked = setting_bool(sid::keyboard_lock);
  int lock_secs = setting(sid::keyboard_lock_timeout).to_int(0);
  bool as_press = pressed;
  if (key == "*" && keys_.held_star_key(pressed, locked, lock_secs, as_press) != 0) return false;
  keyboard_lock_timer.stop();
  if (as_press && !keys_.edit_mode_timer_name.empty() && timers.GetTimerState(keys_.edit_mode_timer_name) == 0) {
    update_audio_state();
    return false;
  }
  if (!locked && lock_secs != 0 && state != gui_state::connected && state != gui_state::conference) {
    unsigned secs = timeout_limit_secs(static_cast<unsigned>(lock_secs));
    TIMEOUT_START(keyboard_lock_timer, static_cast<int>(secs * 1000), keyboard_lock_timeout, 0, this,
                  seconds_arg(lock_secs));
  }
  if (as_press && keyboard_lock_filter_key(key, true) != 0) {
    edit_buffer.clear();
    return true;
  }

  str type, value;
  if (key == "DND") fixed_key_definition(key, type, value);
  bool dnd_key = key == "DND" && type == "keyevent" && value == "F_DND";
  timeout* held = dnd_key ? &keys_.dnd_hold_timer : key == "CANCEL" ? &keys_.cancel_hold_timer : nullptr;
  if (held != nullptr) {
    if (as_press) {
      TIMEOUT_START(*held, dnd_key ? kDndHoldMs : kCancelHoldMs, dnd_key ? dnd_key_timeout : abort_key_timeout, 0,
                    this, nullptr);
      return false;
    }
    if (!held->armed()) return false;
    held->stop();
    as_press = true;  // a short hold acts at its release
  }

  if (as_press) {
    if (key == "CANCEL") {
      if (cancel_provisioning_retries(false)) return false;
      if (is_idle_state()) {
        identity_state& id = identities[current_identity()];
        if (call_lists.GetMissedCounter() > 0) {
          if (setting_bool(sid::cancel_missed)) update_missed_calls_counter(1);
        } else if (!id.address.empty() && id.desktop_type.field(0, ';').trim() == "text/plain" &&
                   setting_bool(sid::cancel_desktop)) {
          id.desktop_type.clear();
          id.desktop_text.clear();
        }
      }
    } else if (key == "F_ABORT" && cancel_provisioning_retries(true)) {
      return false;
    }
    if (key == "#" && input_mode == 0)
      TIMEOUT_START(hash_hold_timer, kHashHoldMs, hash_key_timeout, 0, this, nullptr);
    else
      hash_hold_timer.stop();
    set_display_light(temporarily_on);
  } else {
    hash_hold_timer.stop();
  }

  bool handled = false;
  bool hook_result = hook_key(key, handled);
  if (handled) return hook_result;

  keys_.key_from_softkey = false;
  if (key.length() == 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '4') {
    int n = key[1] - '0';
    str dkey = setting(static_cast<sid::setting_name>(sid::dkey_fkey1 + n - 1));
    if (is_idle_state() && !dkey.empty() && !minibrowser_owns_screen()) {
      key = str("DKEY_F") + str(n, 0);
    } else {
      keys_.key_from_softkey = true;
      str name = softkey_label(shown_softkeys[n - 1]);
      if (!name.empty() && name != "F_NONE2") key = name;
    }
  }
  if (!fixed_key_is_configured(key) && as_press) {
    key = translate_key(key);
    if (key.empty()) return true;
  }
  if (!as_press) {
    keys_.key_from_softkey = false;
    return is_function_key(key) ? handle_fkey(key, false) : false;
  }
  bool delivered = deliver_press(key);
  keys_.key_from_softkey = false;
  return delivered;
}

// The last step of a press: the minibrowser, the function-key definitions
// and the current state's key handler.
bool gui_object::deliver_press(const str& key_in) {
  str key = key_in;
  user_input();
  links_.host.send_state(state, "key");
  gui_state remembered = state;
  bool mb_result = false;
  mb_component().host.set_last_key(key);
  if (minibrowser_owns_screen()) {
    minibrowser::key_route route = mb_component().browser.MbDispatchKey(key);
    mb_result = route.handled;
    key = route.key;
    if (!route.pass_on) return mb_result;
  }
  int group = 7;
  int index = key_to_fkey_index(key, group);
  if (index >= 0 && (is_idle_state() || group == 0 || group == 3)) {
    FkeyDefinition& definition = get_fkey_definition(index, group);
    if (&definition != &fixed_fkeys[kFixedFkeys - 1] && definition.IsXmlDefinition()) {
      run_fkey_action_as_identity(definition, false);
      return state == remembered;
    }
  }
  if (fixed_key_is_configured(key)) {
    str type, value;
    fixed_key_definition(key, type, value);
    if (type != "keyevent") return handle_fkey(key, true);
  }
  bool handled = on_key(key);
  return handled || mb_result;
}

// Turns recording of the first connected call on or off.
void gui_object::toggle_recording() {
  channel_iterator channel = find_channel(line_status::connected);
  if (!channel.valid()) return;
  channel->recording = channel->recording != 0 ? 0 : 1;
  bool on = channel->recording != 0;
  str id(channel->id, 0);
  str mechanism = setting(sid::recording_mechanism);
  if (mechanism == "SIP") {
    send_record_event(id, on);
  } else if (mechanism.starts_with("DTMF")) {
    (void)links_.call_control.send_digits(mechanism.substr(4), list<unsigned>{static_cast<unsigned>(channel->id)});
  } else if (mechanism.starts_with("SIP_CALL:")) {
    str target = mechanism.substr(9);
    if (on) {
      channel_iterator recorder = start_call(target, identity_address(current_identity_number()), 3, str(), str());
      if (recorder.valid()) {
        recorder->recording = 1;
        send_record_event(id, true);
      } else {
        channel->recording = 0;
      }
    } else {
      send_record_event(id, false);
      delete_channel(find_channel(list<int>(line_status::connected), true, false), 3);
      if (count_channels(line_status::connected, false) == 0) goto_best_state(false);
    }
  }
}

str gui_object::translate_key(const str& key) {
  if (key == "UP") return "F_UP";
  if (key == "DOWN") return "F_DOWN";
  if (key == "REC" || key == "F_REC") {
    toggle_recording();
    return str();
  }
  if (key == "SETTINGS" || key == "F_SETTINGS") {
    if (state == gui_state::settings) {
      goto_best_state(true);
    } else {
      mb_clear_contexts();
      settings_screen_open = false;
      goto_state(gui_state::settings);
    }
    return str();
  }
  if (key == "MENU" || key == "QELT") return str();
  bool in_call_view = state == gui_state::connected || state == gui_state::conference;
  auto support = [this]() {
    if (ringing_channel().valid()) conference_mode = 0;
    else conference_mode = conference_mode != 0 ? 0 : 1;
  };
  if (key == "F_SUPPORT") {
    if (is_idle_state()) show_web_address();
    else if (in_call_view) support();
    return str();
  }
  if (key == "HELP") {
    if (state == gui_state::menu && menu_origin == 0) {
      goto_best_state(true);
    } else if (in_call_view) {
      support();
    } else if (state == gui_state::idle || state == gui_state::wizard) {
      return_state = state;
      menu_origin = 0;
      goto_state(gui_state::menu);
    }
    return str();
  }
  if (key == "CANCEL" && state == gui_state::connected && conference_mode != 0) {
    conference_mode = 0;
    return str();
  }
  if (key == "DND" || key == "F_DND") {
    toggle_dnd(-1);
    DisplayState(false, 0);
    return str();
  }
  if (key == "VOLUME_UP" || key == "VOLUME_DOWN") {
    static const gui_state kNoVolumeStates[] = {gui_state::confirm,  gui_state::wizard,   gui_state::call_completion,
                                                gui_state::transfer, gui_state::edit,     gui_state::change_volume,
                                                gui_state::ringtone, gui_state::multicast};
    bool refused = false;
    for (gui_state s : kNoVolumeStates) refused = refused || state == s;
    if (!refused) update_audio_after_key(key);
    return key;
  }
  str head = key.field(0, ':');
  if (head == "CONFERENCE" || head == "F_CONFERENCE") {
    int colon = key.find(':');
    str number = colon >= 0 ? key.substr(colon + 1) : str();
    int line = setting(sid::active_line).to_int(0);
    if (setting(aid::conferencing, line).empty() && !number.empty())
      dial(3, number, usable_identity_address(), "CONFERENCE");
    return key;
  }
  if (key == "REDIAL" || key == "F_REDIAL") {
    CallListsUtils::OpenCallLists(kCallListDialed, awaiting_transfer_target);
    return key;
  }
  // The call-list keys open the choice of lists or one list.
  if (key == "F_CALL_LIST" || key == "F_MISSED_LIST") {
    CallListsUtils::OpenCallLists(key == "F_CALL_LIST" ? kCallListNone : kCallListMissed, awaiting_transfer_target);
    return key;
  }
  if (key == "F_LOGON_USER") {
    edit_purpose = 2;
    goto_state(gui_state::confirm);
    return str();
  }
  return key;
}

void gui_object::abort_key_timeout(void* gui, void*) { self(gui)->OnKey("F_ABORT", true, false); }

void gui_object::dnd_key_timeout(void* gui, void*) { self(gui)->toggle_dnd(self(gui)->current_identity_number()); }

void gui_object::hash_key_timeout(void* gui, void*) {
  gui_object* g = self(gui);
  g->OnKey("F_BACK", true, false);
  g->OnKey(".", true, false);
  g->DisplayState(false, 0);
}

void gui_object::onhook_delay_timeout(void* gui, void*) {
  gui_object* g = self(gui);
  g->onhook_delivered = 1;
  if (g->OnKey("ONHOOK", true, false)) g->DisplayState(false, 0);
}

void gui_object::keyboard_lock_timeout(void* gui, void* seconds) {
  self(gui)->keys_.keyboard_lock_timeout(reinterpret_cast<intptr_t>(seconds));
}

void gui_object::edit_mode_timer_fired(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry != nullptr && entry->data1 != nullptr) self(entry->data1)->edit_mode_timeout();
}

// ---- The host of the keys and LEDs -------------------------------------------

str gui_keys_adapter::setting(sid::setting_name id) { return gui_.setting(id); }
str gui_keys_adapter::setting(aid::array_setting_name id, int index) { return gui_.setting(id, index); }
bool gui_keys_adapter::setting_bool(int id, int index) { return gui_.setting_bool(id, index); }
settings* gui_keys_adapter::store() { return gui_.store(); }

bool gui_keys_adapter::lines_free() {
  return gui_.channels.empty() ||
         (gui_.channels.count() == 1 && gui_.channels.begin()->call_state == line_status::offhook);
}

void gui_keys_adapter::update_keyboard_lock(bool unlock) { gui_.update_keyboard_lock(unlock); }

void gui_keys_adapter::show_idle_screen() {
  if (gui_.minibrowser_owns_screen()) gui_.MbClose(true, true);
  gui_.goto_state(gui_state::idle);
}

void gui_keys_adapter::redraw() { gui_.DisplayState(true); }

void gui_keys_adapter::send_led_message(const str& body) { gui_.send_led_message(body); }

FkeyDefinition& gui_keys_adapter::get_fkey_definition(int index, int group) {
  return gui_.get_fkey_definition(index, group);
}

int gui_keys_adapter::current_identity_number() { return gui_.current_identity_number(); }

int gui_keys_adapter::key_call_state(int index, bool open_only) {
  for (gui_object::channel_iterator c = gui_.channels.begin(); c.valid(); ++c)
    if (c->line_key == index && !(open_only && c->call_state == line_status::closed)) return c->call_state;
  return -1;
}

bool gui_keys_adapter::calls_empty() { return gui_.channels.empty(); }

bool gui_keys_adapter::has_call_in(int call_state) {
  return gui_.find_channel(static_cast<line_status::call_state_e>(call_state)).valid();
}

bool gui_keys_adapter::call_recorded(int call_state) {
  gui_object::channel_iterator c = gui_.find_channel(static_cast<line_status::call_state_e>(call_state));
  return c.valid() && c->recording != 0;
}

bool gui_keys_adapter::redirect_key_active(const str& target, int index) {
  return gui_.redirect_key_active(target, index);
}
bool gui_keys_adapter::auto_answer_key_active(const str& value) { return gui_.auto_answer_key_active(value); }
bool gui_keys_adapter::is_conference() { return gui_.is_conference(); }
bool gui_keys_adapter::dnd_allowed(int identity) { return gui_.dnd_allowed(identity); }
bool gui_keys_adapter::mute_state() { return gui_.mute_state(); }
bool gui_keys_adapter::has_new_messages() { return gui_.has_new_messages(); }
int gui_keys_adapter::agent_state() { return gui_.links().presence.GetAgentState(); }
void gui_keys_adapter::set_agent_state(int state, bool report) { gui_.links().presence.SetAgentState(state, report); }
int gui_keys_adapter::find_multicast_port(const str& name) { return gui_.find_multicast_port(name); }
int gui_keys_adapter::parse_led_key(const str& text) { return gui_.parse_led_key(text); }
PhoneStateConditions* gui_keys_adapter::message_led_conditions() { return gui_.message_led_conditions; }
gui_state gui_keys_adapter::state() { return gui_.state; }
str gui_keys_adapter::state_name(gui_state s) { return gui_object::state_name(s); }
void gui_keys_adapter::goto_state(gui_state s) { gui_.goto_state(s); }
void gui_keys_adapter::goto_best_state(bool force) { gui_.goto_best_state(force); }
void gui_keys_adapter::set_display_light(int mode) { gui_.set_display_light(mode); }
void gui_keys_adapter::build_dialog_list(list<str>& items, list<str>& values) { gui_.build_dialog_list(items, values); }

str gui_keys_adapter::pin_editor_mode() { return gui_.edit_name; }

void gui_keys_adapter::set_pin_editor_mode(const str& mode, const str& title) {
  gui_.edit_title = title;
  gui_.edit_name = mode;
}

void gui_keys_adapter::clear_pin_text() {
  gui_.edit_buffer.clear();
  gui_.edit_cursor = 0;
}

void gui_keys_adapter::end_pin_entry(bool press_onhook) { gui_.end_pin_entry(press_onhook); }
void gui_keys_adapter::start_new_pin_entry(bool unlock_after) { gui_.start_new_pin_entry(unlock_after); }

bool gui_keys_adapter::idle_state() { return gui_.is_idle_state(); }
bool gui_keys_adapter::minibrowser_owns_screen() { return gui_.minibrowser_owns_screen(); }
str gui_keys_adapter::shown_softkey_name(int slot) { return gui_.softkey_label(gui_.shown_softkeys[slot]); }
bool gui_keys_adapter::is_function_key(const str& key) { return gui_.is_function_key(key); }
bool gui_keys_adapter::fixed_key_is_configured(const str& key) { return gui_.fixed_key_is_configured(key); }
void gui_keys_adapter::fixed_key_definition(const str& key, str& type, str& value) {
  gui_.fixed_key_definition(key, type, value);
}
int gui_keys_adapter::parse_fkey_index(const str& key) { return gui_object::parse_fkey_index(key); }
str gui_keys_adapter::fkey_type(int index) { return gui_.fkey_type(index); }
list<str> gui_keys_adapter::emergency_numbers() { return gui_.links().emergency.numbers(); }
str gui_keys_adapter::edit_buffer() { return gui_.edit_buffer; }
void gui_keys_adapter::clear_edit_buffer() { gui_.edit_buffer.clear(); }
str gui_keys_adapter::dial_text() { return gui_.dial_text; }
void gui_keys_adapter::set_dial_text(const str& text) { gui_.dial_text = text; }
void gui_keys_adapter::dial_entered_number(int kind) {
  gui_.dial(kind, gui_.dial_text, gui_.usable_identity_address(), str());
}
void gui_keys_adapter::terminate_all_channels() { gui_.terminate_all_channels(); }
void gui_keys_adapter::delete_channels(int call_state, int reason) {
  gui_.delete_channels(static_cast<line_status::call_state_e>(call_state), reason);
}
str gui_keys_adapter::pin_editor_title() { return gui_.edit_title; }
gui_state gui_keys_adapter::edit_return_state() { return gui_.edit_return_state; }
void gui_keys_adapter::set_edit_return_state(gui_state s) { gui_.edit_return_state = s; }
void gui_keys_adapter::set_edit_purpose(int purpose) { gui_.edit_purpose = purpose; }
void gui_keys_adapter::set_edit_choice(int kind) { gui_.edit_choice = kind; }
void gui_keys_adapter::set_input_mode(int mode) { gui_.input_mode = mode; }
void gui_keys_adapter::set_pin_entry_active(bool on) { gui_.pin_entry_active = on; }
void gui_keys_adapter::cmc_for_active_call(bool end) { gui_.cmc_for_active_call(end); }
bool gui_keys_adapter::press_key(const str& key) { return gui_.on_key(key); }
void gui_keys_adapter::show_message(const str& title, const str& text, int ms, int flag) {
  gui_.show_message(title, text, ms, flag);
}
bool gui_keys_adapter::key_without_tracking(const str& key, bool pressed, bool keypad) {
  return gui_.OnKeyWithoutKeyTracking(key, pressed, keypad);
}
bool gui_keys_adapter::is_navigation_key(const str& key) { return gui_object::is_navigation_key(key); }
void gui_keys_adapter::update_audio_state() { gui_.update_audio_state(); }
str gui_keys_adapter::start_edit_mode_timer() {
  return gui_.timers.Start("EditMode", kStarHoldMs, gui_object::edit_mode_timer_fired, 0, &gui_, nullptr, true);
}
bool gui_keys_adapter::timer_running(const str& name) { return gui_.timers.GetTimerState(name) == 0; }
void gui_keys_adapter::stop_timer(const str& name) { gui_.timers.Stop(name); }

line_status* gui_keys_adapter::find_call_by_id(const str& id) {
  gui_object::channel_iterator c = gui_.find_channel_by_id_text(id);
  return c.valid() ? &*c : nullptr;
}
void gui_keys_adapter::set_context_key(int slot, int id, const str& image) {
  if (!image.empty()) gui_.softkey_images[slot].Load(image);
  gui_.context_key_ids[slot] = id;
}
void gui_keys_adapter::set_context_keys_on(int on) { gui_.softkey_images_on = on; }
KeyHandler& gui_keys_adapter::key_handler() { return gui_.links().key_handler; }
key_host& gui_keys_adapter::key_actions() { return gui_.key_glue; }
int gui_keys_adapter::call_count() { return gui_.channels.count(); }
int gui_keys_adapter::audio_device() { return gui_.audio_device; }

void gui_keys_adapter::key_tone(bool on, char digit) {
  if (media_interface != nullptr) media_interface->DtmfKey(on, digit);
}
bool gui_keys_adapter::key_tones_on() { return gui_.key_tones_on; }
int gui_keys_adapter::synth_mode() { return gui_.current_synth_mode; }
list<int> gui_keys_adapter::talking_call_ids() {
  list<int> ids;
  for (gui_object::channel_iterator it = gui_.channels.begin(); it.valid(); ++it)
    if (it->call_state == line_status::connected || it->call_state == line_status::ringback) ids.push_back(it->id);
  return ids;
}
void gui_keys_adapter::send_key_dtmf_info(const str& call_id, const str& digit, const str& duration_ms) {
  gui_.send_key_dtmf_info(call_id, digit, duration_ms);
}
void gui_keys_adapter::set_return_state(gui_state s) { gui_.return_state = s; }
bool gui_keys_adapter::mcpa_active() { return gui_.mcpa_active != 0; }
void gui_keys_adapter::toggle_speaker() { gui_.toggle_speaker(); }
bool gui_keys_adapter::speaker_forced() { return gui_.speaker_forced != 0; }
void gui_keys_adapter::set_volume_target(int target) { gui_.volume_target = target; }

bool gui_keys_adapter::is_shared_line(int identity) { return gui_.is_shared_line(identity); }
void gui_keys_adapter::send_button_event(int led_index, int identity_index, int flag) {
  gui_.send_button_event(led_index, identity_index, flag);
}
bool gui_keys_adapter::line_key_has_call(int key) { return gui_.find_channel_by_line_key(key).valid(); }
int gui_keys_adapter::identity_from_uri(const str& uri) { return gui_.links().sip.identity_from_uri(uri); }
int gui_keys_adapter::identity_for_address(const str& address, bool exact_only) {
  return gui_.identity_for_address(address, exact_only);
}
str gui_keys_adapter::stored_identity_address(int index) { return gui_.stored_identity_address(index); }
str gui_keys_adapter::make_dial_uri(const str& text, int identity) { return gui_.make_dial_uri(text, identity); }
str gui_keys_adapter::sip_uri_of(const str& party) { return gui_object::sip_uri_of(party); }
bool gui_keys_adapter::dns_cached_address(const str& name, str& address) {
  return gui_.links().dns.lookup_cache(name, kDnsA, address);
}
str gui_keys_adapter::normalize_uri(const str& uri) { return gui_object::normalize_uri(uri); }
str gui_keys_adapter::uri_user_or_host(const str& uri) { return gui_object::uri_user_or_host(uri); }

bool gui_keys_adapter::run_fkey_action_as_identity(FkeyDefinition& definition, int event) {
  return gui_.run_fkey_action_as_identity(definition, event);
}
void gui_keys_adapter::display_state() { gui_.DisplayState(false, false); }
fkey_host& gui_keys_adapter::fkey_actions() { return gui_.fkey_glue; }
void gui_keys_adapter::post_action_url(const str& url) { gui_.post_action_url(WebUri(url, true, true)); }
str gui_keys_adapter::remote_contact_text(const line_status& call) { return gui_.remote_contact_text(call); }

void gui_object::send_key_dtmf_info(const str& call_id, const str& digit, const str& duration_ms) {
  links_.sip.send_info_dtmf(call_id, digit, duration_ms);
}

void gui_object::send_led_message(const str& body) {
  str message = str("DISPLAY LED LPCP/1.1\r\nContent-Length: ") + str(body.length(), 0) + "\r\nCSeq: " +
                links_.lpcp.next_cseq_text() + "\r\n\r\n" + body;
  links_.lpcp.send(message);
}
