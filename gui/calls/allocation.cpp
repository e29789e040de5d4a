// Call channels: every call the GUI knows of is one line_status in
// `channels`, oldest first. Allocation with its limits and shared-line
// checks, the identity a call falls over to, the look-up by address and
// deleting a channel with every position the calls remember of it.

#include "core/log.h"
#include "emergency/emergency_calls.h"
#include "gui/base/text_forms.h"
#include "gui/calls/calls.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "sip/sip_interface.h"

namespace {

// Upper bound that holds even when number_simultaneous_calls is "off" or set higher.
constexpr int kMaxChannels = 12;
constexpr int kReasonByPhone = 3;
constexpr int kSharedLinePopupMs = 3000;

}  // namespace

gui_calls::channel_iterator gui_calls::find_channel_by_uri(const str& uri) {
  // An empty address would otherwise be compared with calls whose remote is empty too.
  if (uri.empty()) return channels.end();
  str normal = gui_text::normalize_uri(uri);
  // If normalizing leaves no more than the user or host, the caller gave a short form, and each
  // remote address is cut down the same way. Otherwise the full normalized forms must agree. The
  // oldest matching call wins.
  bool bare = normal == gui_text::uri_user_or_host(uri);
  for (channel_iterator it = channels.begin(); it.valid(); ++it) {
    str reduced = bare ? gui_text::uri_user_or_host(it->remote) : gui_text::normalize_uri(it->remote);
    if (reduced == normal) return it;
  }
  return channels.end();
}

// Goes one step at most: the replacement's own registration is not checked. With "none", or a
// number outside 1 to kIdentities, the given identity stays although it is not registered.
int gui_calls::failover_identity(int identity) {
  if (identity_registered(identity)) return identity;
  str failover = settings_.setting(aid::user_failover_identity, identity);
  if (failover == "none") return identity;
  int n = failover.to_int(0);
  if (n < 1 || n > kIdentities) return identity;
  // The switch outlasts this call, since the replacement also becomes the outgoing identity in the
  // settings.
  settings_.store_value(sid::outgoing_identity, str(n, 0));
  return n;
}

gui_calls::channel_iterator gui_calls::allocate_channel(int id, bool incoming, int line_key, const str& remote_uri,
                                                          const str& local_uri, int identity) {
  int n = channels.count();
  str limit = settings_.setting(sid::number_simultaneous_calls);
  // The count is taken before the new call is added: with a limit of 4, three calls allow another
  // and four do not. With "off", the twelfth call still fits and the thirteenth is refused.
  if ((limit != "off" && static_cast<unsigned>(n) >= limit.to_unsigned()) || n >= kMaxChannels) {
    log_printf(LOG_CRITIC, LOG_MOD_GUI, "Could not allocate new channel: %d calls at present", n);
    return channels.end();
  }
  if (log_get_level(LOG_MOD_GUI) >= LOG_INFO)
    log_printf(LOG_INFO, LOG_MOD_GUI, "Allocating channel %d, line %d, current %d", id, current_identity_number() - 1, n);
  line_status fresh(this);
  const int keys = events.ask(&calls_events::function_key_count, 0);
  // On a shared line a key that is out of range or not of type "mult" is discarded, so that
  // find_line_key looks for a suitable one below.
  if (events.ask(&calls_events::shared_line, false, current_identity_number()) &&
      (line_key < 0 || line_key >= keys || events.ask(&calls_events::fkey_type, str(), line_key) != "mult"))
    line_key = -1;
  if (line_key >= 0 && line_key < keys) {
    terminate_channel_on_line_key(line_key);
  } else {
    line_key = events.ask(&calls_events::find_line_key, -1, remote_uri, local_uri);
  }
  fresh.line_key = line_key;
  fresh.id = id;
  fresh.direction = incoming ? call_direction::incoming : call_direction::outgoing;
  // A local address that belongs to one of the phone's identities makes it the outgoing identity,
  // before the current identity is asked for below.
  if (!local_uri.empty()) {
    int owner = identities_.identity_for_address(local_uri, false);
    if (owner >= 1) settings_.store_value(sid::outgoing_identity, str(owner, 0));
  }
  // -1 leaves the choice to this method; an identity given by the caller is kept and goes only
  // through the failover.
  if (identity == -1) {
    if (line_key <= 0) {
      identity = current_identity_number();
    } else {
      identity = events.ask(&calls_events::fkey_identity_text, str(), line_key).to_int(0);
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
  line_seize_pending = false;
  if (events.ask(&calls_events::shared_line, false, identity)) {
    const char* refusal = nullptr;
    if (line_key < 0) {
      log_printf(LOG_NOTICE, LOG_MOD_GUI, "No shared line key available");
      refusal = "no_shared_key";
    } else if (events.ask(&calls_events::fkey_type, str(), line_key) != "mult") {
      log_printf(LOG_NOTICE, LOG_MOD_GUI, "Selected key is not a shared line key");
      refusal = "not_a_shared_key";
    } else {
      const monitor_state appearance_state =
          events.ask(&calls_events::line_key_dialog_state, monitor_state::idle, line_key);
      // An idle appearance has yet to be seized, which the request to the stack near the end takes
      // care of.
      if (appearance_state == monitor_state::idle) line_seize_pending = true;
      if (appearance_state == monitor_state::ringing && services_.sip.has_line_seize_subscription(identity - 1)) {
        log_printf(LOG_NOTICE, LOG_MOD_GUI, "Line seize is still active");
        refusal = "shared_seize_active";
      } else {
        str owner = events.ask(&calls_events::fkey_identity_text, str(), line_key);
        int lower = 0;
        // The appearance number is the key's place among the "mult" keys with the same identity
        // text. If keys 0, 2 and 5 share it, key 5 has two below it and gets appearance 3.
        for (int k = 0; k < line_key; ++k)
          if (events.ask(&calls_events::fkey_type, str(), k) == "mult" && events.ask(&calls_events::fkey_identity_text, str(), k) == owner) ++lower;
        shared_line_appearance = 1 + lower;
        fresh.appearance_index = shared_line_appearance;
      }
    }
    // A refusal returns before push_back, so the list gains no channel. An outgoing identity
    // stored above stays, and a call ended on the line key is not restored.
    if (refusal != nullptr) {
      events.raise(&calls_events::message_to_show, settings_.text_by_key("enum_disp_func_key_mult"),
                   settings_.text_by_key(refusal), kSharedLinePopupMs);
      return channels.end();
    }
  }
  // An outgoing call replaces any channel still off hook. This must come before the new channel is
  // set to offhook, or it would be deleted as well.
  if (!incoming) delete_channels(line_status::offhook, line_status::offhook, kReasonByPhone);
  channel_iterator channel = channels.push_back(std::move(fresh));
  channel->set_call_state(line_status::offhook);
  if (line_key > 0) events.raise(&calls_events::line_key_call_allocated);
  // The stack says whether it sent the subscription; the wish stands.
  bool seize = line_seize_pending;
  services_.sip.reject_no_channel(channel->id_text(), seize, shared_line_appearance);
  channel->seize_pending = line_seize_pending;
  log_printf(LOG_INFO, LOG_MOD_GUI, "Line-Seize subscription was %ssent", line_seize_pending ? "" : "not ");
  // Back to the default, so that the member does not carry this call's appearance beyond the
  // allocation.
  shared_line_appearance = 1;
  return channel;
}

// The iterator is taken by value: a caller may pass holding_call or connected_call itself, and
// clearing that member below must not empty the one still needed for the erase.
void gui_calls::delete_channel(channel_iterator channel, int reason) {
  if (!channel.valid()) return;
  if (log_get_level(LOG_MOD_GUI) >= LOG_INFO)
    log_printf(LOG_INFO, LOG_MOD_GUI, "Deleting channel %d, identity %d, state %s, total connection count %d",
               channel->id, channel->identity, channel->call_state_name().c_str(), channels.count());
  // The call is ended while its entry still exists; one that is closed already is not ended twice.
  if (channel->call_state != line_status::closed) channel->terminate(reason);
  auto forget = [&channel](channel_iterator& remembered, const char* what) {
    if (remembered != channel) return;
    remembered = channel_iterator();
    log_printf(LOG_DEBUG1, LOG_MOD_GUI, "%s", what);
  };
  // Each remembered position is cleared before the erase, since it would otherwise refer to an
  // entry that is gone. A new member that remembers a channel needs a line here too.
  forget(marks.transfer_source, "Deleting transfer_partner");
  forget(marks.transfer_target, "Deleting transfer_partner");
  forget(holding_call, "Deleting holding_call");
  forget(connected_call, "Deleting connected_call");
  // Must be asked before the erase. The end of an emergency call also lifts the block on states,
  // without which the machine would stay restricted.
  if (channel->is_emergency()) {
    services_.emergency.set_call_active(false);
    machine_.blocked_states.clear();
  }
  channels.erase(channel);
}
