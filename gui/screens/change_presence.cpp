// The Change_presence state: the presence activity of an identity chosen
// from the activities the SIP stack offers, stored and published; and the
// agent-state menu entries that XML applications show.

#include "core/log.h"
#include "gui/base/dial_key.h"
#include "gui/screens/screens.h"
#include "models/presence_states.h"
#include "settings/language.h"
#include "settings/presence_lists.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

bool is_key(const str& key, const char* a, const char* b) { return key.equals(str(a)) || key.equals(str(b)); }

}  // namespace

void gui_screens::enter_change_presence() {
  machine_.home_state = gui_state::change_presence;
  SelectionListCtx& selection_list = selection_list_;
  selection_list.clear();
  if (presence_identity < 1 || presence_identity > kIdentities) presence_identity = identities_.current_identity() + 1;
  str current = setting(aid::presence_state, presence_identity);
  list<str> names;
  int selected = -1;
  for (const presence_activity& a : services_.sip.activities) {
    if (selected < 0 && a.id == current) selected = names.count();
    names.push_back(a.id);
  }
  if (selected < 0) selected = names.count();
  selection_list.setup(0, 10, 128, 44, 9, names, names, selected, true, true, 0, true);
  selection_list.select(selected);
}

void gui_screens::display_change_presence() {
  int n = identities_.current_identity() + 1;
  if (identities_.identity_is_ocs(n) && identities_.ocs_identity_state(n) == 0) {
    machine_.home_state = gui_state::idle;
    machine_.goto_best_state(true);
    events.raise(&screens_events::message_requested, get_text(976), identities_.limited_function_text(n), 5000, 0);
    return;
  }
  canvas_.Clear();
  SelectionListCtx& selection_list = selection_list_;
  selection_list.set_title(get_text(774));
  display_.set_softkeys(1, false);
  selection_list.draw();
}

bool gui_screens::key_on_change_presence(const str& key) {
  SelectionListCtx& selection_list = selection_list_;
  if (is_key(key, "CANCEL", "F_CANCEL")) {
    machine_.home_state = gui_state::idle;
    machine_.goto_best_state(true);
    return false;
  }
  if (is_dial_key(key)) {
    if (presence_identity < 1 || presence_identity > kIdentities || !identities_.identity_is_ocs(presence_identity))
      return features_.new_call_with_key(key);
    if (key[0] >= '1' && key[0] <= '6') selection_list.select(key[0] - '1');
    return true;
  }
  if (is_function_key(key)) return false;
  if (is_key(key, "F_UP", "F_DOWN")) {
    if (key == "F_UP") selection_list.up(1);
    else selection_list.down(1);
    return true;
  }
  if (is_key(key, "ENTER", "F_OK")) {
    // An empty list has nothing to choose.
    if (selection_list.size() == 0) return true;
    str item, value;
    selection_list.get_selected(item, value);
    int n = presence_identity;
    if (n < 1 || n > kIdentities) {
      log_printf(LOG_ERROR, LOG_MOD_GUI, "No active line: %d\n", n);
      return true;
    }
    if (settings_.store() != nullptr) {
      settings_.store()->set_array_value(aid::presence_state, n, value, false);
      settings_.store()->RequestStoreToFlash(false);
    }
    services_.sip.publish_presence(value, n - 1, str("PUBLISH"));
    machine_.home_state = gui_state::idle;
    machine_.goto_best_state(true);
    return true;
  }
  return false;
}

void gui_screens::leave_change_presence() {
  clock_timer.stop();
  presence_identity = 0;
}

// Menu entries for the call-centre agent states named in the argument:
// "|" and then label, state name and the exit URL of its key action, each
// followed by "|". Unknown words are skipped.
str gui_screens::acd_states_function(const str& arguments) {
  struct agent_entry {
    int label;
    const char* action;
  };
  static const agent_entry kEntries[] = {
      {1220, "F_CALL_AGENT_HACK_SEND_LOG_ON"},
      {1221, "F_CALL_AGENT_HACK_SEND_LOG_OFF"},
      {1217, "F_CALL_AGENT_HACK_SEND_AVAILABLE"},
      {1218, "F_CALL_AGENT_HACK_SEND_UNAVAILABLE"},
      {1219, "F_CALL_AGENT_HACK_SEND_WORKING_AFTER_CALL"},
      {1222, ""},
  };
  constexpr int kCount = static_cast<int>(sizeof(kEntries) / sizeof(kEntries[0]));
  str out("|");
  for (const str& word : arguments.tokenize(" ", str(), true)) {
    int s = AgentState::FromString(word);
    if (s < 0 || s >= kCount) continue;
    out += get_text(kEntries[s].label) + "|" + AgentState::ToString(s) + "|" + "qelt://mb_exit#xsiacd=" +
           kEntries[s].action + "|";
  }
  return out;
}
