// The GUI's identities: the answers to their events and questions, and
// the identity questions of the lower libraries.

#include "gui/gui_identities_host.h"

#include "csta/event_monitor.h"
#include "gui/gui.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "gui/lists/call_list_screens.h"
#include "utils/ntp.h"

static_assert(gui_identities::kFunctionKeys == gui_keys::kFkeys, "a log-off looks through every function key");

namespace {

// The time-synchronised event, with the identities as its data.
void ntp_time_set(void* identities, int, const str&, const str&) {
  static_cast<gui_identities*>(identities)->ntp_time_arrived();
}

}  // namespace

// ---- The events ----------------------------------------------------------------

void gui_identities_reactions::message(int title_id, int text_id, int ms) {
  gui_.show_message(get_text(title_id), get_text(text_id), ms, 0);
}
void gui_identities_reactions::call_lists_cleared(bool stored) {
  gui_.call_lists.ClearAll();
  if (stored) gui_.call_list_screen().ClearLists();
}
void gui_identities_reactions::time_event_wanted() {
  constexpr int kTimeSynchronisedEvent = 4;
  gui_.links().events.Subscribe(kTimeSynchronisedEvent, 0, ntp_time_set, &gui_.identities_component(), str());
}

// ---- The identities ------------------------------------------------------------

bool gui_object::any_identity_configured() { return identities_.any_identity_configured(); }
int gui_object::identity_for_address(const str& address, bool strict) {
  return identities_.identity_for_address(address, strict);
}

// ---- Registration reports and settings reloads ----------------------------------

void gui_object::if_completion_failed(const str& text) {
  identities_.if_completion_failed(text, {dialing_.guess_active != 0, dialing_.dial_text, edit_.edit_buffer});
}

// ---- Side events ------------------------------------------------------------------

bool gui_object::has_channel(const str& call_id) { return calls_.find_channel_by_id_text(call_id).valid(); }

// ---- The questions ----------------------------------------------------------------

void gui_identities_reactions::config_load_wanted(int& result) { result = provisioning_load_config(gui_); }
