// Call channels: every call the GUI knows of is one line_status in
// `channels`, oldest first. Allocation with its limits and shared-line
// checks, the lookups, counts, id lists, ending and deleting channels and
// the remembered ringing channel. Lookups return their iterator by value.

#include "core/log.h"
#include "emergency/emergency_calls.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

constexpr int kMaxChannels = 12;
constexpr int kReasonByPhone = 3;
constexpr int kSharedLinePopupMs = 3000;

}  // namespace

bool gui_object::channel_in_states(const line_status& channel, const list<int>& states, bool negate) const {
  bool in = false;
  for (int s : states) in = in || channel.call_state == s;
  return negate ? !in : in;
}

bool gui_object::channel_in_ids(const line_status& channel, const list<unsigned>& ids) {
  for (unsigned id : ids)
    if (static_cast<unsigned>(channel.id) == id) return true;
  return false;
}

gui_object::channel_iterator gui_object::find_channel(const list<int>& states, bool reverse, bool negate) {
  for (channel_iterator it = reverse ? channels.rbegin() : channels.begin(); it.valid(); reverse ? --it : ++it)
    if (channel_in_states(*it, states, negate)) return it;
  return channels.end();
}

// The one-, two- and three-state lookups compare in place: they run many
// times for each call event and need no list of states.
gui_object::channel_iterator gui_object::find_channel(call_state_e a) { return find_channel(a, a, a); }

gui_object::channel_iterator gui_object::find_channel(call_state_e a, call_state_e b) { return find_channel(a, b, b); }

gui_object::channel_iterator gui_object::find_channel(call_state_e a, call_state_e b, call_state_e c) {
  for (channel_iterator it = channels.begin(); it.valid(); ++it)
    if (it->call_state == a || it->call_state == b || it->call_state == c) return it;
  return channels.end();
}

list<unsigned> gui_object::channel_ids(const list<int>& states, bool exclude_held, bool negate, int identity) {
  list<unsigned> ids;
  for (const line_status& c : channels) {
    if (!channel_in_states(c, states, negate)) continue;
    if (identity >= 1 && identity <= kIdentities && c.identity != identity) continue;
    if (exclude_held && c.is_on_hold()) continue;
    ids.push_back(static_cast<unsigned>(c.id));
  }
  return ids;
}

gui_object::channel_iterator gui_object::find_channel_by_id(int id) {
  for (channel_iterator it = channels.begin(); it.valid(); ++it)
    if (it->id == id) return it;
  return channels.end();
}

gui_object::channel_iterator gui_object::find_channel_by_id_text(const str& text) {
  str tag = text.field(0, ':', false, true, true);
  if (tag == "moh" || tag == "trnsfrd" || tag == "replace") return channels.end();
  int colon = text.find(':');
  if (colon > 0) return find_channel_by_id_text(text.field(1, ':'));
  return find_channel_by_id(text.to_int(0));
}

line_status* gui_object::find_channel_by_id(const str& id) {
  channel_iterator it = find_channel_by_id_text(id);
  return it.valid() ? &*it : nullptr;
}

gui_object::channel_iterator gui_object::find_channel_by_line_key(int key) {
  for (channel_iterator it = channels.begin(); it.valid(); ++it)
    if (it->line_key == key) return it;
  return channels.end();
}

gui_object::channel_iterator gui_object::find_channel_by_uri(const str& uri) {
  if (uri.empty()) return channels.end();
  str normal = normalize_uri(uri);
  bool bare = normal == uri_user_or_host(uri);
  for (channel_iterator it = channels.begin(); it.valid(); ++it) {
    str reduced = bare ? uri_user_or_host(it->remote) : normalize_uri(it->remote);
    if (reduced == normal) return it;
  }
  return channels.end();
}

str gui_object::connected_channel_call_id(bool holding_too) {
  channel_iterator c = holding_too ? find_channel(line_status::connected, line_status::holding)
                                   : find_channel(line_status::connected);
  return c.valid() ? str(c->id, 0) : str();
}

int gui_object::count_channels(call_state_e state, bool negate) {
  int n = 0;
  for (const line_status& c : channels) n += (c.call_state == state) != negate ? 1 : 0;
  return n;
}

int gui_object::count_channels(const list<int>& states, bool negate) {
  int n = 0;
  for (const line_status& c : channels) n += channel_in_states(c, states, negate) ? 1 : 0;
  return n;
}

int gui_object::count_held_channels() {
  bool reciprocal = setting_bool(aid::reciprocal_hold, current_identity_number());
  int n = 0;
  for (const line_status& c : channels)
    if (c.call_state == line_status::holding && (reciprocal || !c.is_on_hold())) ++n;
  return n;
}

int gui_object::failover_identity(int identity) {
  if (identity >= 1 && identity <= kIdentities && identities[identity - 1].registration_state == 0) return identity;
  str failover = setting(aid::user_failover_identity, identity);
  if (failover == "none") return identity;
  int n = failover.to_int(0);
  if (n < 1 || n > kIdentities) return identity;
  if (store_ != nullptr) store_->set_value(sid::outgoing_identity, str(n, 0));
  return n;
}

gui_object::channel_iterator gui_object::allocate_channel(int id, bool incoming, int line_key, const str& remote_uri,
                                                          const str& local_uri, int identity) {
  int n = channels.count();
  str limit = setting(sid::number_simultaneous_calls);
  if ((limit != "off" && static_cast<unsigned>(n) >= limit.to_unsigned()) || n >= kMaxChannels) {
    log_printf(LOG_CRITIC, LOG_MOD_GUI, "Could not allocate new channel: %d calls at present", n);
    return channels.end();
  }
  if (log_get_level(LOG_MOD_GUI) >= LOG_INFO)
    log_printf(LOG_INFO, LOG_MOD_GUI, "Allocating channel %d, line %d, current %d", id, current_identity(), n);
  line_status fresh(&calls_);
  if (is_shared_line(current_identity_number()) && (line_key < 0 || line_key >= kFkeys || fkey_type(line_key) != "mult"))
    line_key = -1;
  if (line_key >= 0 && line_key < kFkeys) {
    terminate_channel_on_line_key(line_key);
  } else {
    line_key = find_line_key(remote_uri, local_uri);
  }
  fresh.line_key = line_key;
  fresh.id = id;
  fresh.direction = incoming ? 0 : 1;
  if (!local_uri.empty()) {
    int owner = identity_for_address(local_uri, false);
    if (owner >= 1 && store_ != nullptr) store_->set_value(sid::outgoing_identity, str(owner, 0));
  }
  if (identity == -1) {
    if (line_key <= 0) {
      identity = current_identity_number();
    } else {
      identity = fkey_identity_text(line_key).to_int(0);
      if (identity <= 0) {
        log_printf(LOG_WARN, LOG_MOD_GUI,
                   "SETTINGS: corruption detected, identity to be used for line-key[%d] is not valid.", line_key);
        identity = current_identity_number();
      }
    }
  }
  identity = failover_identity(identity);
  fresh.set_identity(identity);
  shared_line_appearance = 1;
  line_seize_pending = 0;
  if (is_shared_line(identity)) {
    const char* refusal = nullptr;
    if (line_key < 0) {
      log_printf(LOG_NOTICE, LOG_MOD_GUI, "No shared line key available");
      refusal = "no_shared_key";
    } else if (fkey_type(line_key) != "mult") {
      log_printf(LOG_NOTICE, LOG_MOD_GUI, "Selected key is not a shared line key");
      refusal = "not_a_shared_key";
    } else {
      int appearance_state = key_dialog_states[line_key].state;
      if (appearance_state == 0) line_seize_pending = 1;
      if (appearance_state == 1 && links_.sip.has_line_seize_subscription(identity - 1)) {
        log_printf(LOG_NOTICE, LOG_MOD_GUI, "Line seize is still active");
        refusal = "shared_seize_active";
      } else {
        str owner = fkey_identity_text(line_key);
        int lower = 0;
        for (int k = 0; k < line_key; ++k)
          if (fkey_type(k) == "mult" && fkey_identity_text(k) == owner) ++lower;
        shared_line_appearance = 1 + lower;
        fresh.appearance_index = shared_line_appearance;
      }
    }
    if (refusal != nullptr) {
      show_message(get_text_by_key("enum_disp_func_key_mult"), get_text_by_key(refusal), kSharedLinePopupMs, 0);
      return channels.end();
    }
  }
  if (!incoming) delete_channels(line_status::offhook, kReasonByPhone);
  channel_iterator channel = channels.push_back(fresh);
  channel->set_call_state(line_status::offhook);
  if (line_key > 0) timers.Start("led_controller", 0, led_controller_timer, 0, this, nullptr, true);
  bool seize = line_seize_pending != 0;
  links_.sip.reject_no_channel(str(id, 0), seize, shared_line_appearance);
  line_seize_pending = seize ? 1 : 0;
  channel->seize_pending = line_seize_pending;
  log_printf(LOG_INFO, LOG_MOD_GUI, "Line-Seize subscription was %ssent", line_seize_pending != 0 ? "" : "not ");
  shared_line_appearance = 1;
  return channel;
}

void gui_object::terminate_channel_on_line_key(int key) {
  channel_iterator channel = find_channel_by_line_key(key);
  if (channel.valid()) channel->terminate(kReasonByPhone);
}

void gui_object::terminate_all_channels() {
  for (line_status& c : channels) c.terminate(kReasonByPhone);
  channels.clear();
}

void gui_object::delete_channel(channel_iterator channel, int reason) {
  if (!channel.valid()) return;
  if (log_get_level(LOG_MOD_GUI) >= LOG_INFO)
    log_printf(LOG_INFO, LOG_MOD_GUI, "Deleting channel %d, identity %d, state %s, total connection count %d",
               channel->id, channel->identity, channel->call_state_name().c_str(), channels.count());
  if (channel->call_state != line_status::closed) channel->terminate(reason);
  auto forget = [&channel](channel_iterator& remembered, const char* what) {
    if (remembered != channel) return;
    remembered = channel_iterator();
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "%s", what);
  };
  forget(transfer_source, "Deleting transfer_partner");
  forget(transfer_target, "Deleting transfer_partner");
  forget(holding_call, "Deleting holding_call");
  forget(connected_call, "Deleting connected_call");
  if (channel->is_emergency()) {
    links_.emergency.set_call_active(false);
    blocked_states.clear();
  }
  channels.erase(channel);
}

void gui_object::delete_channels(call_state_e state, int reason) { delete_channels(state, state, reason); }

void gui_object::delete_channels(call_state_e a, call_state_e b, int reason) {
  for (channel_iterator it = channels.begin(); it.valid();) {
    channel_iterator current = it++;
    if (current->call_state == a || current->call_state == b) delete_channel(current, reason);
  }
}

gui_object::channel_iterator gui_object::ringing_channel() {
  channel_iterator remembered = find_channel_by_id(ringing_channel_id);
  if (ringing_channel_id != 0 && remembered.valid() && remembered->call_state == line_status::ringing) return remembered;
  channel_iterator first = find_channel(line_status::ringing);
  ringing_channel_id = first.valid() ? first->id : 0;
  return first;
}
