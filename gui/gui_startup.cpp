// gui_object::init: the GUI's start-up, once per connection to lid. The
// components with a start-up step of their own (screens, calls, audio,
// text entry, dialling, call features) take it in its place in the
// sequence.

#include "core/files.h"
#include "core/log.h"
#include "fkeys/key_handler.h"
#include "gui/base/status_message_id.h"
#include "gui/base/synth_modes.h"
#include "gui/gui.h"
#include "provisioning/provisioning.h"
#include "settings/settings.h"

namespace {

constexpr const char* kProductText = "qelt456-SIP 5.2.6.14.3";

// Registers a status-message callback under ("StatusMessage", name, "").
void add_status_callback(gui_object& gui, int message, std::function<void(var_set&)> fn,
                         const var_set& params = var_set()) {
  CallbackHandler::CallbackObject object(std::move(fn));
  object.params = params;
  gui.screens_component().status_callbacks.insert(
      ComposedId("StatusMessage", StatusMessageId::ToString(message), str()), object);
}

// The actions behind the status messages the GUI shows.
void register_status_callbacks(gui_object& gui) {
  add_status_callback(gui, StatusMessageId::PhoneHasMissedCalls,
                      [&gui](var_set&) { gui.links().key_handler.RunAction("F_MISSED_LIST", gui.key_actions); });
  add_status_callback(gui, StatusMessageId::FirmwareUpdateFailed,
                      [&gui](var_set&) { show_swupd_failed_message(gui); });
  add_status_callback(gui, StatusMessageId::PhoneHasFirmwareUpdate,
                      [&gui](var_set&) { show_swupd_available_message(gui); });
  add_status_callback(gui, StatusMessageId::PhoneWantsToUpdate,
                      [&gui](var_set&) { show_swupd_boot_message(gui); });
  for (int n = 1; n <= gui_identities::kIdentities; ++n) {
    var_set params;
    params.texts.insert("ID", str(n, 0));
    add_status_callback(
        gui, StatusMessageId::Identity01ExtendedRegInfo + n - 1,
        [&gui](var_set& p) {
          const str* id = p.texts.find("ID");
          str number = id != nullptr ? *id : str();
          gui.show_message(str("ID ") + number, gui.identities_component().limited_function_text(number.to_int(0)),
                           15000, 0);
        },
        params);
  }
}

// What keeps the audio and LED refresh and the ring poll waking the
// program: a call, a tone being played or a blinking LED. Without one, a
// refresh changes nothing until something else has happened.
bool refresh_due(void* gui_ptr) {
  gui_object& gui = *static_cast<gui_object*>(gui_ptr);
  if (!gui.calls_component().channels.empty() || gui.audio_.current_synth_mode != synth_mode::silence) return true;
  for (int state : gui.keys_component().led_states)
    if (state == gui_keys::kLedBlink || state == gui_keys::kLedFastBlink || state == gui_keys::kLedSlowBlink)
      return true;
  return false;
}

// The keyboard lock's first wait, the headset's ring check and the
// periodic audio, LED and status timers. The refreshes rest while nothing
// is due (the status poll never is).
void start_timers(gui_object& gui) {
  int lock_secs = gui.setting(sid::keyboard_lock_timeout).to_int(0);
  if (lock_secs != 0 && gui.machine_.state != gui_state::connected && gui.machine_.state != gui_state::conference) {
    unsigned secs = timeout_limit_secs(static_cast<unsigned>(lock_secs));
    TIMEOUT_START(gui.keys_component().keyboard_lock_timer, static_cast<int>(secs * 1000), gui_keys::keyboard_lock_due,
                  0, &gui.keys_, reinterpret_cast<void*>(static_cast<intptr_t>(lock_secs)));
  }
  const str audio = gui.links().timers.Start("audio_controller", 500, gui_fkey_actions::audio_controller_timer, -1,
                                             &gui.fkey_actions_, nullptr, true);
  gui.fkey_actions_.set_refresh_timer_name(audio);
  const str leds = gui.links().timers.Start("led_controller", 500, gui_fkey_actions::led_controller_timer, -1,
                                            &gui.fkey_actions_, nullptr, true);
  const str status =
      gui.links().timers.Start("status_polling", 1000, gui_screens::collect_status_messages, -1, &gui.screens_, nullptr,
                               true);
  // The ring poll fires with the refresh timers, in one wake-up.
  timeout::startAlong(gui.audio_.headset_ring_timer, gui.links().timers.Find(audio)->timer, __FILE__, __LINE__,
                      __func__, 500, gui_audio::HeadsetRinging, &gui.audio_, nullptr);
  gui.audio_.headset_ring_timer.setQuiet(false);
  // Each shows the state as it is after its run: one run after anything
  // else ran is enough.
  constexpr auto once = timeout::rest_rule::after_each_run;
  for (const str& name : {audio, leds}) gui.links().timers.Find(name)->timer.setRestful(refresh_due, &gui, once);
  gui.audio_.headset_ring_timer.setRestful(refresh_due, &gui, once);
  gui.links().timers.Find(status)->timer.setRestful(nullptr, nullptr, once);
}

}  // namespace

void gui_object::init() {
  display_.disableDisplay(false);
  screens_.start();
  calls_.start();
  audio_.start();
  edit_.start();
  dialing_.start();
  features_.start();

  call_lists.Load();
  keys_.set_leds(1);
  display_.reset_fkey_remote_states();
  setup_language(true, true, true);
  if (store_ != nullptr) {
    store_->set_value(sid::firmware_version, kProductText);
    store_->read_xml_text(file_read("/qeltconfig/dialplan.xml"), 1);
  }
  display_.send_display_clear_lid();
  display_.init_softkey_labels();
  calls_.load_knocking_call_states();

  if (links_.settings.setting(sid::ip_adr).empty()) machine_.goto_state(gui_state::wizard);
  MbRegisterFunctions();
  register_status_callbacks(*this);
  start_timers(*this);
  link_contact_lists();
}
