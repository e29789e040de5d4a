// The GUI's call features: the host gui_call_features works through, and
// the call-completion, auto-redial, conference and park members of
// gui_object, which forward to the component.

#include "gui/gui_call_features.h"

#include "gui/gui_object.h"
#include "sip/sip_interface.h"

namespace {

const char* const kCallCompletionPurpose = "call-completion";
constexpr int kAnyDevice = 3;

}  // namespace

// ---- The host ----------------------------------------------------------------

str gui_call_features_adapter::setting(sid::setting_name id) { return gui_.setting(id); }
bool gui_call_features_adapter::setting_bool(int id, int index) { return gui_.setting_bool(id, index); }

void gui_call_features_adapter::select_default_identity() { gui_.select_identity_for_address(str()); }
int gui_call_features_adapter::current_identity() { return gui_.current_identity(); }

void gui_call_features_adapter::subscribe_call_completion(const str& id, const str& uri, int identity) {
  gui_.links().sip.subscribe_dialog_state(id, uri, str(kCallCompletionPurpose), identity, false, false, str(),
                                          SubscriptionKey());
}

void gui_call_features_adapter::stop_call_completion(const str& id) {
  gui_.links().sip.stop_dialog_subscription(id, str(kCallCompletionPurpose));
}

void gui_call_features_adapter::set_offer_uri(const str& uri) { gui_.cc_uri = uri; }
void gui_call_features_adapter::set_offer_available(int available) { gui_.cc_available = available; }
void gui_call_features_adapter::set_offer_subscribed(int subscribed) { gui_.cc_subscribed = subscribed; }

bool gui_call_features_adapter::on_call_completion_screen() { return gui_.state == gui_state::call_completion; }
bool gui_call_features_adapter::on_calling_or_ended_screen() {
  return gui_.state == gui_state::calling || gui_.state == gui_state::terminated;
}

void gui_call_features_adapter::redraw() { gui_.DisplayState(false, false); }
void gui_call_features_adapter::open_call_completion_screen() { gui_.goto_state(gui_state::call_completion); }

void gui_call_features_adapter::redial_now() { gui_.redial_now(kAnyDevice); }
void gui_call_features_adapter::set_conference_id(int id) { gui_.conference_id = id; }

void gui_call_features_adapter::clear_key_dialog_state(int index) {
  if (index >= 0 && index < gui_object::kFkeys && gui_.key_dialog_states[index].state != 0)
    gui_.key_dialog_states[index].state = 0;
}

void gui_call_features_adapter::start_ignoring_park_key() { gui_.start_ignoring_park_key(); }
void gui_call_features_adapter::stop_ignoring_park_key() {
  gui_.ignore_park_key = 0;
  gui_.ignore_park_key_timer.stop();
}

void gui_call_features_adapter::refresh_dialog_screen() { gui_object::dialog_refresh(&gui_, nullptr); }

// ---- Auto redial, conference and park ----------------------------------------------

int gui_object::auto_redial_wait() { return features_.auto_redial_wait(); }
void gui_object::start_redial_timer(int secs) { features_.start_redial_timer(secs); }
void gui_object::redial_timeout(void* gui, void*) {
  gui_call_features::redial_timeout(&static_cast<gui_object*>(gui)->features_, nullptr);
}
