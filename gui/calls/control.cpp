// The call-control services through which CSTA, the keys and the device
// link act on the GUI's calls: ending, answering, holding, retrieving and
// conferencing calls by their channel ids, placing a call and sending DTMF
// digits. The multi-call services return 0 done, 1 a call in a state they
// refuse, 2 an unknown id (nothing changed), 3 a re-INVITE that cannot be
// sent now or a failed hold or retrieve.

#include "core/idn.h"
#include "csta/event_monitor.h"
#include "device/media_interface.h"
#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/edit/edit.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "sip/sip_interface.h"

namespace {

// How long a digit sent by INFO lasts.
constexpr const char* kInfoDigitMs = "160";

bool reinvite_blocked(sip_interface& sip, const line_status& channel) {
  return sip.is_hold_blocked(channel.id_text());
}

bool listed(const list<unsigned>& ids, const line_status& channel) {
  return ids.contains(static_cast<unsigned>(channel.id));
}

bool active(const line_status& c) { return c.call_state == line_status::connected || c.call_state == line_status::on_hold; }

// The call-action event of digits sent on a call ("call-id digits").
constexpr int kClassCallAction = 1;
constexpr int kDigitSent = 2;

}  // namespace

bool gui_calls::all_calls_exist(const list<unsigned>& ids) {
  for (unsigned id : ids)
    if (!find_channel_by_id(static_cast<int>(id)).valid()) return false;
  return true;
}

bool gui_calls::calls_in_states(const list<unsigned>& ids, const list<unsigned>& states, bool exclusive) {
  for (const line_status& c : channels) {
    bool in_states = states.contains(static_cast<unsigned>(c.call_state));
    if (listed(ids, c) && !in_states) return false;
    if (exclusive && !listed(ids, c) && in_states) return false;
  }
  return true;
}

void gui_calls::end_call_by_id(int id) {
  channel_iterator channel = find_channel_by_id(id);
  if (!channel.valid()) return;
  channel->terminate(3);
  machine_.goto_best_state(true);
}

bool gui_calls::answer_call_by_id(int id) {
  channel_iterator channel = find_channel_by_id(id);
  if (!channel.valid() || channel->call_state != line_status::ringing) return false;
  connect_channel_with_tone(channel);
  return true;
}

int gui_calls::hold_calls(const list<unsigned>& ids, int option) {
  if (!all_calls_exist(ids)) return 2;
  for (const line_status& c : channels) {
    if (!listed(ids, c)) continue;
    if (active(c)) {
      if (reinvite_blocked(services_.sip, c)) return 3;
    } else if (c.call_state != line_status::holding) {
      return 1;
    }
  }
  for (unsigned id : ids)
    if (!hold_channel(find_channel_by_id(static_cast<int>(id)), option)) return 3;
  return 0;
}

int gui_calls::retrieve_calls(const list<unsigned>& ids) {
  if (!all_calls_exist(ids)) return 2;
  for (const line_status& c : channels) {
    bool mine = listed(ids, c);
    if (mine && c.call_state > line_status::on_hold) return 1;
    if ((mine || active(c)) && reinvite_blocked(services_.sip, c)) return 3;
  }
  for (channel_iterator it = channels.begin(); it.valid(); ++it)
    if (!listed(ids, *it) && active(*it)) hold_channel(it, 0);
  multi_call_operation = ids.count() > 1;
  for (unsigned id : ids) {
    if (!retrieve_channel(find_channel_by_id(static_cast<int>(id)), false)) {
      multi_call_operation = false;
      return 3;
    }
  }
  if (multi_call_operation) {
    multi_call_operation = false;
    events.raise(&calls_events::conference_started);
  }
  return 0;
}

int gui_calls::conference_calls(const list<unsigned>& ids) {
  if (!all_calls_exist(ids)) return 2;
  int met = 0;
  int limit = static_cast<int>(services_.host.max_conference_members());
  for (const line_status& c : channels) {
    bool tested = false;
    if (listed(ids, c)) {
      if (++met > limit) return 1;
      if (c.call_state == line_status::holding) tested = true;
      else if (c.call_state != line_status::connected) return 1;
    } else {
      tested = active(c);
    }
    if (tested && reinvite_blocked(services_.sip, c)) return 3;
  }
  for (channel_iterator it = channels.begin(); it.valid(); ++it)
    if (!listed(ids, *it) && active(*it)) hold_channel(it, 0);
  multi_call_operation = true;
  for (unsigned id : ids) {
    channel_iterator channel = find_channel_by_id(static_cast<int>(id));
    if (channel->call_state != line_status::connected && !retrieve_channel(channel, false)) {
      multi_call_operation = false;
      return 3;
    }
  }
  multi_call_operation = false;
  events.raise(&calls_events::conference_started);
  return 0;
}

// One path per digit: in a talking call's screen the media interface
// generates the digits in the stream (and the screen collects them);
// letters, and digits outside a call screen, go as INFO on every talking
// call.
int gui_calls::send_dtmf_digits(const str& digits) {
  str in_stream;
  const bool talking_screen = machine_.state == gui_state::connected || machine_.state == gui_state::conference;
  for (int i = 0; i < digits.length(); ++i) {
    char c = digits[i];
    bool digit = (c >= '0' && c <= '9') || c == '*' || c == '#';
    bool letter = (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd');
    if (!digit && !letter) continue;
    if (digit && talking_screen) {
      in_stream += str(&c, 1);
      continue;
    }
    for (const line_status& channel : channels)
      if (channel.call_state == line_status::connected)
        services_.sip.send_info_dtmf(channel.id_text(), str(&c, 1), str(kInfoDigitMs));
  }
  if (in_stream.empty()) return 0;
  services_.media.GenerateKeys(in_stream);
  edit_.edit_buffer += in_stream;
  machine_.DisplayState(false, false);
  // The digits in the stream are sent as much as those sent by INFO.
  for (const line_status& channel : channels)
    if (channel.call_state == line_status::connected)
      services_.events.Notify(kClassCallAction, kDigitSent, channel.id_text() + " " + in_stream);
  return 0;
}

gui_calls::channel_iterator gui_calls::call_number(const str& number, const str& local_address,
                                                   const str& request_target, const str& extra_headers) {
  if (number.empty()) return channels.end();
  for (const line_status& c : channels)
    if (active(c) && reinvite_blocked(services_.sip, c)) return channels.end();
  hold_other_channels(channel_iterator());
  delete_channels(line_status::offhook, line_status::offhook, 3);
  channel_iterator channel = allocate_channel(++last_channel_id, false, -1, number, local_address, -1);
  if (!channel.valid()) return channels.end();
  return start_channel_call(number, local_address, request_target, extra_headers, channel);
}

gui_calls::channel_iterator gui_calls::start_channel_call(const str& number, const str& local_address,
                                                          const str& request_target, const str& extra_headers,
                                                          channel_iterator channel) {
  if (!channel.valid()) return channel;
  audio_.set_intercom_audio_device(false);
  str dialled = number;
  if (settings_.setting_bool(sid::support_idna, -1)) {
    str ascii = idn_address_to_ascii(number);
    if (!ascii.empty()) dialled = ascii;
  }
  channel->remote = dialled;
  channel->local_address = local_address;
  channel->direction = call_direction::outgoing;
  channel->set_call_state(line_status::connected);
  identities_.select_identity_for_address(local_address);
  channel->set_identity(settings_.setting(sid::outgoing_identity).to_int(0));
  services_.sip.call_from_outgoing_identity(channel->id_text(), dialled, request_target, extra_headers);
  machine_.goto_best_state(false);
  return channel;
}
