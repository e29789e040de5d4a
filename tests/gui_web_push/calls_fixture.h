#pragma once
// The GUI fixture with calls put straight into the GUI's channels, each
// with a SIP leg of the same id on request.

#include "gui/gui_fixture.h"
#include "sip/sip_interface.h"

class gui_calls_test : public gui_test {
 protected:
  void add_call(int id, line_status::call_state_e state, const str& remote, bool with_leg = false) {
    line_status call;
    call.id = id;
    call.call_state = state;
    call.remote = remote;
    gui->calls_component().channels.push_back(call);
    if (with_leg) add_leg(id);
  }
  // The stack's leg of call `id`, made once.
  connection& add_leg(int id) {
    if (connection* leg = world->sip.connections.find_by_call_id(str(id, 0))) return *leg;
    connection& leg = world->sip.connections.add_new();
    leg.call_id = str(id, 0);
    return leg;
  }
};
