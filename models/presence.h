#pragma once
// The presence model of the phone's contacts and of its own agent state.

#include "Common/eventloop/timer.h"
#include "core/str.h"

class Presence {
 public:
  using request_callback = void (*)(const str& uri);
  using agent_state_callback = void (*)(const str& state);

  void SetCallbacks(request_callback on_request, agent_state_callback on_agent_state);
  // The agent state the server reported (AgentState value); with report
  // set the agent-state callback tells the server.
  void SetAgentState(int state, bool report);
  // Drops entries nobody asked for lately.
  void Garbage();

 private:
  request_callback on_request_ = nullptr;
  agent_state_callback on_agent_state_ = nullptr;
  timeout request_timer_;
};
