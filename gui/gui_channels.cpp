// Call channels: every call the GUI knows of is one line_status in
// `channels`, oldest first. Allocation with its limits and shared-line
// checks, the look-up by address and deleting a channel with every position
// the GUI remembers of it; the other lookups and counts are the calls
// component's (gui/calls/lookups.cpp).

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

// Returns the oldest matching call, or end() for an empty address or no match. If normalizing
// leaves just the user or host, the remote addresses are cut down to that part too, so a plain
// number can find a call whose remote address also has a host.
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

// Keeps an identity whose registration_state is 0; otherwise turns to its configured failover
// identity.
int gui_object::failover_identity(int identity) {
  if (identity >= 1 && identity <= kIdentities && identities[identity - 1].registration_state == 0) return identity;
  str failover = setting(aid::user_failover_identity, identity);
  if (failover == "none") return identity;
  // Text that isn't a number becomes 0, falls below the range and leaves the identity unchanged.
  int n = failover.to_int(0);
  if (n < 1 || n > kIdentities) return identity;
  // The switch is stored as the outgoing identity too, so it reaches beyond the channel now being
  // set up.
  if (store_ != nullptr) store_->set_value(sid::outgoing_identity, str(n, 0));
  return n;
}

// Returns end() when the call limit or a shared-line check refuses, so callers must test valid().
// The order matters: line key first, then the identity that may derive from it, then the
// shared-line checks that need both.
gui_object::channel_iterator gui_object::allocate_channel(int id, bool incoming, int line_key, const str& remote_uri,
                                                          const str& local_uri, int identity) {
  int n = channels.count();
  str limit = setting(sid::number_simultaneous_calls);
  // "off" lifts only the configured limit; kMaxChannels still holds. With a limit of "2" and two
  // calls present, 2 >= 2 refuses the third.
  if ((limit != "off" && static_cast<unsigned>(n) >= limit.to_unsigned()) || n >= kMaxChannels) {
    log_printf(LOG_CRITIC, LOG_MOD_GUI, "Could not allocate new channel: %d calls at present", n);
    return channels.end();
  }
  if (log_get_level(LOG_MOD_GUI) >= LOG_INFO)
    log_printf(LOG_INFO, LOG_MOD_GUI, "Allocating channel %d, line %d, current %d", id, current_identity(), n);
  // Built as a local value and added to the list only after the last check, so a refusal leaves no
  // half-made channel behind.
  line_status fresh(&calls_);
  // On a shared line only a "mult" key can carry the call. Another key is reset to -1, which sends
  // the choice to find_line_key below. The range test must precede fkey_type.
  if (is_shared_line(current_identity_number()) && (line_key < 0 || line_key >= kFkeys || fkey_type(line_key) != "mult"))
    line_key = -1;
  if (line_key >= 0 && line_key < kFkeys) {
    // A key carries one call, so the call already on it is ended before the new one takes its
    // place.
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
  // -1 asks for the identity to be worked out. Key 0 is treated like no key and gives the current
  // identity; key 4 with identity text "2" gives 2, and text that yields 0 or less falls back with
  // a warning.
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
  // Failover comes before set_identity and the shared-line test, so both work on the identity the
  // call will really use.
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
      // An appearance in state 0 has to be seized first; the request itself goes out with
      // reject_no_channel below.
      if (appearance_state == 0) line_seize_pending = 1;
      if (appearance_state == 1 && links_.sip.has_line_seize_subscription(identity - 1)) {
        log_printf(LOG_NOTICE, LOG_MOD_GUI, "Line seize is still active");
        refusal = "shared_seize_active";
      } else {
        // The appearance number is the key's rank among the "mult" keys of the same identity: with
        // such keys at 1, 3 and 5, key 5 has two below it and gets appearance 3.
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
  // Must run before push_back: the new channel also starts in offhook and would otherwise be
  // deleted with the old ones.
  if (!incoming) delete_channels(line_status::offhook, kReasonByPhone);
  channel_iterator channel = channels.push_back(fresh);
  // The state is set on the list's own element, not on the local value, so whatever the change
  // triggers concerns the stored channel.
  channel->set_call_state(line_status::offhook);
  if (line_key > 0) timers.Start("led_controller", 0, led_controller_timer, 0, this, nullptr, true);
  // The wish to seize goes to the stack in a local variable that is read back afterwards; the
  // channel and the log line then take the result.
  bool seize = line_seize_pending != 0;
  links_.sip.reject_no_channel(str(id, 0), seize, shared_line_appearance);
  line_seize_pending = seize ? 1 : 0;
  channel->seize_pending = line_seize_pending;
  log_printf(LOG_INFO, LOG_MOD_GUI, "Line-Seize subscription was %ssent", line_seize_pending != 0 ? "" : "not ");
  shared_line_appearance = 1;
  return channel;
}

// Ends the call if it isn't closed yet, clears the remembered positions that point to it, and
// erases it last, because each earlier step still reads the channel.
void gui_object::delete_channel(channel_iterator channel, int reason) {
  if (!channel.valid()) return;
  if (log_get_level(LOG_MOD_GUI) >= LOG_INFO)
    log_printf(LOG_INFO, LOG_MOD_GUI, "Deleting channel %d, identity %d, state %s, total connection count %d",
               channel->id, channel->identity, channel->call_state_name().c_str(), channels.count());
  if (channel->call_state != line_status::closed) channel->terminate(reason);
  // Erasing leaves iterators to the channel dangling, so each remembered position equal to it is
  // emptied first. A new member that remembers a channel needs its own forget call here.
  auto forget = [&channel](channel_iterator& remembered, const char* what) {
    if (remembered != channel) return;
    remembered = channel_iterator();
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "%s", what);
  };
  forget(transfer_source, "Deleting transfer_partner");
  forget(transfer_target, "Deleting transfer_partner");
  forget(holding_call, "Deleting holding_call");
  forget(connected_call, "Deleting connected_call");
  // Has to be asked before the erase. The end of an emergency call also lifts the blocked states.
  if (channel->is_emergency()) {
    links_.emergency.set_call_active(false);
    blocked_states.clear();
  }
  channels.erase(channel);
}
