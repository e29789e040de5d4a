// gui_object::init: the GUI's start-up, once per connection to lid.

#include "core/files.h"
#include "core/log.h"
#include "fkeys/key_handler.h"
#include "gui/gui_object.h"
#include "gui/base/status_message_id.h"
#include "provisioning/provisioning.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

constexpr const char* kProductText = "qelt456-SIP 5.2.6.14.3";

// Registers a status-message callback under ("StatusMessage", name, "").
void add_status_callback(gui_object& gui, int message, std::function<void(var_set&)> fn,
                         const var_set& params = var_set()) {
  CallbackHandler::CallbackObject object(std::move(fn));
  object.params = params;
  gui.status_callbacks.insert(ComposedId("StatusMessage", StatusMessageId::ToString(message), str()), object);
}

}  // namespace

void gui_object::init() {
  disableDisplay(false);
  gui_language_count = 1;
  web_language_count = 1;
  dst_start = dst_end = dst_offset = utc_offset = 0;
  last_channel_id = 1;  // the first channel gets id 2
  handset_off_hook = 0;
  set_headset_inactive(true);
  edit_buffer.clear();
  dial_text.clear();
  audio_component().synth_toggle = audio_component().synth_forced = 0;
  park_pending = park_retrieve_pending = 0;

  call_lists.Load();
  set_leds(1);
  reset_fkey_remote_states();
  setup_language(true, true, true);
  if (store_ != nullptr) {
    store_->set_value(sid::firmware_version, kProductText);
    store_->read_xml_text(file_read("/qeltconfig/dialplan.xml"), 1);
  }
  send_display_clear_lid();
  init_softkey_labels();

  knocking_call_states.clear();
  for (const str& word : setting(sid::call_states_when_knocking).tokenize(" ", str(), true))
    knocking_call_states.push_back(line_status::call_state_from_name(word));

  if (setting(sid::ip_adr).empty()) goto_state(gui_state::wizard);
  MbRegisterFunctions();

  add_status_callback(*this, StatusMessageId::PhoneHasMissedCalls,
                      [this](var_set&) { links_.key_handler.RunAction("F_MISSED_LIST", key_glue); });
  add_status_callback(*this, StatusMessageId::FirmwareUpdateFailed, [](var_set&) { show_swupd_failed_message(); });
  add_status_callback(*this, StatusMessageId::PhoneHasFirmwareUpdate, [](var_set&) { show_swupd_available_message(); });
  add_status_callback(*this, StatusMessageId::PhoneWantsToUpdate, [](var_set&) { show_swupd_boot_message(); });
  for (int n = 1; n <= kIdentities; ++n) {
    var_set params;
    params.texts.insert("ID", str(n, 0));
    add_status_callback(
        *this, StatusMessageId::Identity01ExtendedRegInfo + n - 1,
        [this](var_set& p) {
          const str* id = p.texts.find("ID");
          str number = id != nullptr ? *id : str();
          show_message(str("ID ") + number, limited_function_text(number.to_int(0)), 15000, 0);
        },
        params);
  }

  int lock_secs = setting(sid::keyboard_lock_timeout).to_int(0);
  if (lock_secs != 0 && state != gui_state::connected && state != gui_state::conference) {
    unsigned secs = timeout_limit_secs(static_cast<unsigned>(lock_secs));
    TIMEOUT_START(keyboard_lock_timer, static_cast<int>(secs * 1000), keyboard_lock_timeout, 0, this,
                  reinterpret_cast<void*>(static_cast<intptr_t>(lock_secs)));
  }
  TIMEOUT_START(headset_ring_timer, 500, HeadsetRinging, 0, this, nullptr);
  headset_ring_timer.setQuiet(false);

  timers.Start("audio_controller", 500, audio_controller_timer, -1, &fkey_actions_, nullptr, true);
  timers.Start("led_controller", 500, led_controller_timer, -1, &fkey_actions_, nullptr, true);
  timers.Start("status_polling", 1000, collect_status_messages, -1, this, nullptr, true);

  links_.sip.register_callback(ComposedId("Sip", "aoc", str()), [this](var_set& event) { if_aoc(event); });
  link_contact_lists();
}
