// Client matter codes: the start and end events that frame a code entry
// during a call (the stack keeps the code's digits out of the call's DTMF)
// and the code itself, sent in the call.

#include "gui/call_features/call_features.h"
#include "gui/edit/edit.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kCmcTitleText = 106;
constexpr int kCmcEditChoice = 0;

}  // namespace

void gui_call_features::set_cmc_events(bool on) { calls_.cmc_events = on ? 1 : 0; }

void gui_call_features::send_cmc_event(bool start) {
  if (calls_.cmc_events == 0) return;
  channel_iterator channel = calls_.find_channel(line_status::connected);
  if (!channel.valid()) channel = calls_.find_channel(line_status::ringing);
  if (!channel.valid()) return;
  services_.sip.process_cmc_key(str(start ? "CMC_START" : "CMC_END"), str(channel->id, 0), str());
}

void gui_call_features::cmc_for_active_call(bool end) {
  if (calls_.find_channel(line_status::connected, line_status::calling, line_status::ringback).valid())
    send_cmc_event(!end);
}

void gui_call_features::send_cmc_code(const str& code) {
  channel_iterator channel = calls_.find_channel(line_status::connected);
  if (!channel.valid()) return;
  services_.sip.process_cmc_key(str("CMC_CODE"), str(channel->id, 0), code);
}

bool gui_call_features::cmc_key_action() {
  if (calls_.count_channels(list<int>{line_status::connected, line_status::on_hold}, false) != 1) return false;
  send_cmc_event(true);
  calls_.pin_entry_active = true;
  // The value editor asks for the code and returns to this screen.
  edit_.edit_buffer.clear();
  edit_.edit_cursor = 0;
  edit_.edit_choice = kCmcEditChoice;
  edit_.edit_return_state = machine_.state;
  machine_.goto_state(gui_state::edit);
  edit_.edit_name = "cmc_code";
  edit_.edit_title = get_text(kCmcTitleText);
  return true;
}
