#include "models/presence.h"

#include "core/pending.h"

void Presence::SetCallbacks(request_callback on_request, agent_state_callback on_agent_state) {
  on_request_ = on_request;
  on_agent_state_ = on_agent_state;
}
void Presence::SetAgentState(int, bool) { PENDING("Presence::SetAgentState"); }
void Presence::Garbage() { PENDING("Presence::Garbage"); }
