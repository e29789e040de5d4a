// Call agent keys: the user's ACD agent state, changed by agent key names
// and reported to the server by the presence model.

#include "core/log.h"
#include "gui/keys/key_names.h"
#include "gui/keys/keys.h"
#include "models/presence.h"

namespace {

// The state a name gives from `current` (an AgentState); -1 for no change.
int next_agent_state(const str& name, int current) {
  using A = AgentState;
  if (name == "F_CALL_AGENT_LOGGEDIN") return current == A::loggedOff ? A::loggedOn : A::loggedOff;
  if (name == "F_CALL_AGENT_HACK_SEND_LOG_ON") return A::loggedOn;
  if (name == "F_CALL_AGENT_HACK_SEND_LOG_OFF") return A::loggedOff;
  if (name == "F_CALL_AGENT_HACK_SEND_AVAILABLE") return A::ready;
  if (name == "F_CALL_AGENT_HACK_SEND_UNAVAILABLE") return A::notReady;
  if (name == "F_CALL_AGENT_HACK_SEND_WORKING_AFTER_CALL") return A::workingAfterCall;
  if (name == "F_CALL_AGENT_READY") {
    if (current == A::loggedOff) return -1;
    return current == A::ready ? A::notReady : A::ready;
  }
  if (name == "F_CALL_AGENT_WORKINGAFTERCALL") {
    if (current == A::loggedOff) return -1;
    return current == A::workingAfterCall ? A::ready : A::workingAfterCall;
  }
  return -1;
}

}  // namespace

bool gui_keys::handle_fkey_call_agent(const str& key) {
  if (!setting_bool(aid::dfks, current_identity_number())) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI,
               "Attempt to change call agent state. Note that you need to enable Device Feature Key "
               "Synchronisation in order to use this feature\n");
    return false;
  }
  return handle_agent_key(fkey_value(key_names::parse_fkey_index(key)));
}

bool gui_keys::handle_agent_key(const str& name) {
  log_printf(LOG_INFO, LOG_MOD_GUI, "handling agent key: %s\n", name.c_str());
  int next = next_agent_state(name, services_.presence.GetAgentState());
  if (next < 0) return false;
  services_.presence.SetAgentState(next, true);
  return true;
}
