// Recording the talking call: by a record event, by DTMF digits, or by a
// call to the recorder.

#include "csta/call_control.h"
#include "gui/calls/calls.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "sip/sip_interface.h"

void gui_calls::toggle_recording() {
  channel_iterator channel = find_channel(line_status::connected);
  if (!channel.valid()) return;
  channel->recording = channel->recording != 0 ? 0 : 1;
  bool on = channel->recording != 0;
  str id(channel->id, 0);
  str mechanism = settings_.setting(sid::recording_mechanism);
  if (mechanism == "SIP") {
    services_.sip.send_cmc_info(id, str("Record"), str(on ? "on" : "off"));
  } else if (mechanism.starts_with("DTMF")) {
    (void)services_.call_control.send_digits(mechanism.substr(4), list<unsigned>{static_cast<unsigned>(channel->id)});
  } else if (mechanism.starts_with("SIP_CALL:")) {
    str target = mechanism.substr(9);
    if (on) {
      channel_iterator recorder =
          start_call(target, identities_.identity_address(current_identity_number()), 3, str(), str());
      if (recorder.valid()) {
        recorder->recording = 1;
        services_.sip.send_cmc_info(id, str("Record"), str("on"));
      } else {
        channel->recording = 0;
      }
    } else {
      services_.sip.send_cmc_info(id, str("Record"), str("off"));
      delete_channel(find_channel(list<int>(line_status::connected), true, false), 3);
      if (count_channels(line_status::connected, false) == 0) machine_.goto_best_state(false);
    }
  }
}
