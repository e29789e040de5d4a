// Finding, counting and listing the channels, ending them in groups and the
// remembered ringing channel. Lookups return their iterator by value.

#include "core/log.h"
#include "gui/audio/audio.h"
#include "gui/calls/calls.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"

namespace {

constexpr int kReasonByPhone = 3;

}  // namespace

gui_calls::gui_calls(gui_settings_view& settings, gui_services& services,
                     gui_identities& identities, gui_audio& audio, gui_display& display, gui_edit& edit,
                     gui_state_machine& machine, CallLists* lists)
    : channels(1, services.contacts, lists),
      settings_(settings),
      services_(services),
      identities_(identities),
      audio_(audio),
      display_(display),
      edit_(edit),
      machine_(machine),
      contacts_(services.contacts),
      lists_(lists),
      audio_answers_(*this, audio.events),
      machine_subscription_(machine.events, machine_answers_),
      identities_subscription_(identities.events, identities_answers_) {}

bool gui_calls::identity_registered(int n) const { return ::identity_registered(identities_.identities, n); }

int gui_calls::current_identity_number() { return identities_.current_identity() + 1; }

bool gui_calls::channel_in_states(const line_status& channel, const list<int>& states, bool negate) {
  bool in = false;
  for (int s : states) in = in || channel.call_state == s;
  return negate ? !in : in;
}

bool gui_calls::channel_in_ids(const line_status& channel, const list<unsigned>& ids) {
  for (unsigned id : ids)
    if (static_cast<unsigned>(channel.id) == id) return true;
  return false;
}

gui_calls::channel_iterator gui_calls::find_channel(const list<int>& states, bool reverse, bool negate) {
  for (channel_iterator it = reverse ? channels.rbegin() : channels.begin(); it.valid(); reverse ? --it : ++it)
    if (channel_in_states(*it, states, negate)) return it;
  return channels.end();
}

// The one-, two- and three-state lookups compare in place: they run many
// times for each call event and need no list of states.
gui_calls::channel_iterator gui_calls::find_channel(call_state_e a, call_state_e b, call_state_e c) {
  for (channel_iterator it = channels.begin(); it.valid(); ++it)
    if (it->call_state == a || it->call_state == b || it->call_state == c) return it;
  return channels.end();
}

gui_calls::channel_iterator gui_calls::find_channel(call_state_e a) { return find_channel(a, a, a); }

gui_calls::channel_iterator gui_calls::find_channel(call_state_e a, call_state_e b) { return find_channel(a, b, b); }

list<unsigned> gui_calls::channel_ids(const list<int>& states, bool exclude_held, bool negate, int identity) {
  list<unsigned> ids;
  for (const line_status& c : channels) {
    if (!channel_in_states(c, states, negate)) continue;
    if (identity >= 1 && identity <= kIdentities && c.identity != identity) continue;
    if (exclude_held && c.is_on_hold()) continue;
    ids.push_back(static_cast<unsigned>(c.id));
  }
  return ids;
}

gui_calls::channel_iterator gui_calls::find_channel_by_id(int id) {
  for (channel_iterator it = channels.begin(); it.valid(); ++it)
    if (it->id == id) return it;
  return channels.end();
}

gui_calls::channel_iterator gui_calls::find_channel_by_id_text(const str& text) {
  str tag = text.field(0, ':', false, true, true);
  if (tag == "moh" || tag == "trnsfrd" || tag == "replace") return channels.end();
  int colon = text.find(':');
  if (colon > 0) return find_channel_by_id_text(text.field(1, ':'));
  return find_channel_by_id(text.to_int(0));
}

gui_calls::channel_iterator gui_calls::find_channel_by_line_key(int key) {
  for (channel_iterator it = channels.begin(); it.valid(); ++it)
    if (it->line_key == key) return it;
  return channels.end();
}

str gui_calls::connected_channel_call_id(bool holding_too) {
  channel_iterator c = holding_too ? find_channel(line_status::connected, line_status::holding, line_status::holding)
                                   : find_channel(line_status::connected, line_status::connected, line_status::connected);
  return c.valid() ? c->id_text() : str();
}

int gui_calls::count_channels(call_state_e state, bool negate) {
  int n = 0;
  for (const line_status& c : channels) n += (c.call_state == state) != negate ? 1 : 0;
  return n;
}

int gui_calls::count_channels(const list<int>& states, bool negate) {
  int n = 0;
  for (const line_status& c : channels) n += channel_in_states(c, states, negate) ? 1 : 0;
  return n;
}

int gui_calls::count_held_channels() {
  bool reciprocal = settings_.setting_bool(aid::reciprocal_hold, current_identity_number());
  int n = 0;
  for (const line_status& c : channels)
    if (c.call_state == line_status::holding && (reciprocal || !c.is_on_hold())) ++n;
  return n;
}

void gui_calls::terminate_channel_on_line_key(int key) {
  channel_iterator channel = find_channel_by_line_key(key);
  if (channel.valid()) channel->terminate(kReasonByPhone);
}

void gui_calls::terminate_all_channels() {
  for (line_status& c : channels) c.terminate(kReasonByPhone);
  channels.clear();
}

void gui_calls::delete_channels(call_state_e a, call_state_e b, int reason) {
  for (channel_iterator it = channels.begin(); it.valid();) {
    channel_iterator current = it++;
    if (current->call_state == a || current->call_state == b) delete_channel(current, reason);
  }
}

gui_calls::channel_iterator gui_calls::ringing_channel() {
  channel_iterator remembered = find_channel_by_id(ringing_channel_id);
  if (ringing_channel_id != 0 && remembered.valid() && remembered->call_state == line_status::ringing) return remembered;
  channel_iterator first = find_channel(line_status::ringing, line_status::ringing, line_status::ringing);
  ringing_channel_id = first.valid() ? first->id : 0;
  return first;
}

bool gui_calls::select_ringing_channel(bool backwards) {
  channel_iterator current = ringing_channel();
  if (!current.valid()) return false;
  int before = current->id;
  channel_iterator found;
  for (channel_iterator it = current; it.valid();) {
    if (backwards) {
      if (it == channels.begin()) break;
      --it;
    } else {
      ++it;
      if (!it.valid()) break;
    }
    if (it->call_state == line_status::ringing) {
      found = it;
      break;
    }
  }
  if (!found.valid()) found = find_channel(list<int>(line_status::ringing), backwards, false);
  if (!found.valid()) return false;
  ringing_channel_id = found->id;
  return found->id != before;
}

int gui_calls::outgoing_ringback_state() {
  channel_iterator channel = find_channel(line_status::calling, line_status::ringback);
  if (!channel.valid()) return -1;
  if (channel->call_state == line_status::calling) return 0;
  return channel->local_tone != 0 ? 1 : 2;
}
