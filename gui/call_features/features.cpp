// The call features' timers and flags: auto redial, the conference flag,
// the park retrieve in progress and the Dialog screen's refresh.

#include "gui/base/key_words.h"
#include "gui/call_features/call_features.h"
#include "sip/sip_interface.h"

namespace {

// Builds the feature object from references to its neighbours and keeps its small pieces of state:
// timers, the conference flag and the pending park retrieve. The timers call static functions with
// an untyped pointer, which is cast back to the object before the real work is done. The pending
// flag and the ignoring of the park key are switched together, so a begun retrieve has to be ended
// by its counterpart.
constexpr int kDialogRefreshMs = 1000;

gui_call_features* self(void* features) { return static_cast<gui_call_features*>(features); }

}  // namespace

gui_call_features::gui_call_features(gui_calls& calls, gui_services& services, gui_state_machine& machine,
                                     gui_identities& identities, gui_audio& audio, gui_display& display,
                                     gui_edit& edit, gui_keys& keys, SelectionListCtx& list)
    : calls_(calls),
      services_(services),
      marks_(calls.marks),
      machine_(machine),
      identities_(identities),
      audio_(audio),
      display_(display),
      edit_(edit),
      keys_(keys),
      list_(list),
      calls_subscription_(calls.events, calls_reactions_),
      machine_subscription_(machine.events, machine_answers_),
      keys_subscription_(keys.events, keys_answers_),
      identities_subscription_(identities.events, identities_answers_) {}

void gui_call_features::start() {
  marks_.park_pending = park_retrieve_pending = 0;
  // The callback captures this object, so the object must outlive the registration.
  services_.sip.register_callback(ComposedId("Sip", "aoc", str()), [this](var_set& event) { if_aoc(event); });
}

bool gui_call_features::key_is(const str& key, std::initializer_list<const char*> names) {
  return key_is_one_of(key, names);
}

// ---- Auto redial ------------------------------------------------------------------

int gui_call_features::auto_redial_wait() { return services_.settings.setting(sid::auto_redial_value).to_int(0); }

void gui_call_features::start_redial_timer(int secs) {
  // A negative wait becomes 0 before the cast; -5 cast directly would turn into a huge unsigned
  // number. The limit is applied to the seconds, before they are multiplied into milliseconds.
  unsigned limited = timeout_limit_secs(secs < 0 ? 0u : static_cast<unsigned>(secs));
  TIMEOUT_START(auto_redial_timer, static_cast<int>(limited * 1000), redial_timeout, 0, this, nullptr);
}

void gui_call_features::redial_timeout(void* features, void*) { self(features)->redial_now(kAnyDevice); }

// ---- Conference -------------------------------------------------------------------

void gui_call_features::set_conference_flag(bool count) {
  // A new id is given only when the flag goes from off to on and the caller asks for counting;
  // setting a flag that is already on keeps the id.
  if (count && conference_active == 0) {
    ++conference_counter;
    // An id of 0 is skipped when the counter comes round to it.
    if (conference_counter == 0) conference_counter = 1;
    calls_.conference_id = conference_counter;
  }
  conference_active = 1;
}

// The result is the state after the switch, not the one before it.
bool gui_call_features::toggle_conference_flag() {
  if (conference_active != 0) clear_conference_flag();
  else set_conference_flag(true);
  return conference_active != 0;
}

// ---- Park retrieve ----------------------------------------------------------------

void gui_call_features::begin_park_retrieve(const str& key) {
  park_retrieve_pending = 1;
  // A key text that is no number is passed on as -1.
  keys_.clear_key_dialog_state(key.trim().to_int(-1));
  keys_.start_ignoring_park_key();
}

bool gui_call_features::end_park_retrieve() {
  // The old value is kept because the flag is cleared before returning. A second call finds
  // nothing pending, leaves the park key alone and returns false.
  const bool was = park_retrieve_pending != 0;
  if (was) {
    park_retrieve_pending = 0;
    keys_.stop_ignoring_park_key();
  }
  return was;
}

// ---- The Dialog screen --------------------------------------------------------------

void gui_call_features::start_dialog_refresh() {
  TIMEOUT_START(dialog_timer, kDialogRefreshMs, dialog_refresh, -1, this, nullptr);
}

void gui_call_features::dialog_refresh(void* features, void*) { self(features)->refresh_dialog(); }
