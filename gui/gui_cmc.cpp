// Client matter codes: the start and end events that frame a code entry
// during a call (the stack keeps the code's digits out of the call's DTMF)
// and the code itself, sent in the call.

#include "gui/gui_object.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kCmcTitleText = 106;
constexpr int kCmcEditChoice = 0;

}  // namespace

void gui_object::set_cmc_events(bool on) { cmc_events = on ? 1 : 0; }

void gui_object::send_cmc_event(bool start) {
  if (cmc_events == 0) return;
  channel_iterator channel = find_channel(line_status::connected);
  if (!channel.valid()) channel = find_channel(line_status::ringing);
  if (!channel.valid()) return;
  links_.sip.process_cmc_key(str(start ? "CMC_START" : "CMC_END"), str(channel->id, 0), str());
}

void gui_object::cmc_for_active_call(bool end) {
  if (find_channel(line_status::connected, line_status::calling, line_status::ringback).valid()) send_cmc_event(!end);
}

void gui_object::send_cmc_code(const str& code) {
  channel_iterator channel = find_channel(line_status::connected);
  if (!channel.valid()) return;
  links_.sip.process_cmc_key(str("CMC_CODE"), str(channel->id, 0), code);
}

bool gui_object::cmc_key_action() {
  if (count_channels(list<int>{line_status::connected, line_status::on_hold}, false) != 1) return false;
  send_cmc_event(true);
  pin_entry_active = true;
  edit_buffer.clear();
  edit_cursor = 0;
  edit_choice = kCmcEditChoice;
  edit_return_state = state;
  const str name("cmc_code");
  const str title = get_text(kCmcTitleText);
  goto_state(gui_state::edit);
  edit_name = name;
  edit_title = title;
  return true;
}
