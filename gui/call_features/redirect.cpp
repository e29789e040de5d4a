// Calls the user does not take: do-not-disturb, forwarding (always, on
// busy, when not answered) and refusing; the feature codes and action URLs
// that report changes of DND and forwarding to a server.

#include "core/log.h"
#include "gui/base/text_forms.h"
#include "gui/call_features/call_features.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

// Decides what happens to calls that are not taken and tells a server when do-not-disturb or
// forwarding changes. The forwarding getters choose, per identity, between server-managed values
// and the phone's own; the update methods compare the result with a record of what was last
// reported and send feature codes and action URLs for the differences. For a single call, an
// expired ring timer leads to refusing, and refusing first tries to redirect. While codes are
// reported, the outgoing identity is switched to the one concerned and put back at the end.
constexpr int kReasonRefused = 2;
constexpr int kReasonRedirected = 4;
constexpr int kMessageMs = 5000;
constexpr int kDfksMessageMs = 3000;

// What was last reported, for the life of the program: the phone object
// (and its GUI) is rebuilt when lid reconnects.
struct forwarding_report {
  // True until the first update has filled the record; that run only notes the present state.
  bool first = true;
  bool always[12] = {};
  bool busy[12] = {};
  bool timeout[12] = {};
  str always_target[12];
  str busy_target[12];
  str timeout_target[12];
};
struct dnd_report {
  bool first = true;
  bool on[12] = {};
};
forwarding_report& reported_forwarding() {
  // A function's static object is created at the first call and then kept, so it outlives any
  // single feature object.
  static forwarding_report r;
  return r;
}
dnd_report& reported_dnd() {
  static dnd_report r;
  return r;
}

// Identities count from 1 to 12, while the arrays of the reports count from 0; identity 12 is kept
// at index 11.
bool valid_identity(int n) { return n >= 1 && n <= 12; }

// Packs a channel id into the timer's pointer argument; ring_timeout unpacks it by the reverse
// casts. Nothing may dereference this pointer.
void* id_arg(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

}  // namespace

// ---- do-not-disturb ------------------------------------------------------------

bool gui_call_features::dnd_allowed(int identity) { return calls_.dnd_allowed(identity); }

void gui_call_features::toggle_dnd(int identity) {
  int current = current_identity_number();
  if (identities_.ocs_identity_state(current) == 0) {
    events.raise(&call_features_events::message_shown, get_text(976), identities_.limited_function_text(current),
                 kMessageMs, 0);
    return;
  }
  if (services_.settings.setting_bool(sid::no_dnd, -1)) return;
  // An identity of -1 means all of them when storing, but the checks and the old value then come
  // from the current identity.
  int n = identity == -1 ? current : identity;
  // The refusal with a message needs both: the identity uses this service and it is marked as
  // failed.
  if (valid_identity(n) && services_.settings.setting_bool(aid::dfks, n) && identities_.dfks_failed != 0) {
    events.raise(&call_features_events::message_shown, get_text(976), get_text(1196), kDfksMessageMs, 0);
    return;
  }
  if (!valid_identity(n) || !calls_.identity_registered(n) || store() == nullptr) return;
  // The new value is the opposite of one identity's setting and is not worked out for each. If the
  // current identity is on and the others are off, a toggle for all turns every one off.
  str value = services_.settings.setting_bool(aid::dnd_mode, n) ? "off" : "on";
  if (identity == -1) {
    for (int i = 1; i <= kIdentities; ++i) store()->set_array_value(aid::dnd_mode, i, value);
  } else {
    store()->set_array_value(aid::dnd_mode, n, value);
  }
  // Stored in every state, so that a power cut never takes it back.
  store()->RequestStoreToFlash(false);
}

// Which mute counts depends on the calls: with a connected, held or outgoing call it is the call's
// mute, with only a ringing one the ringer's. The order matters, because a second call ringing
// during a conversation must not bring up the ringer's state. Without such calls the answer is
// false.
bool gui_call_features::mute_state() {
  if (calls_.find_channel(line_status::connected, line_status::on_hold, line_status::on_hold).valid() ||
      calls_.find_channel(line_status::calling, line_status::ringback, line_status::ringback).valid())
    return calls_.muted != 0;
  if (calls_.find_channel(line_status::ringing, line_status::ringing, line_status::ringing).valid())
    return audio_.ringer_muted != 0;
  return false;
}

// ---- forwarding settings -------------------------------------------------------

bool gui_call_features::server_manages(aid::array_setting_name flag, int identity) {
  // The range check comes first, so that -1 or 0 is never used as an index into the array setting.
  return valid_identity(identity) && services_.settings.setting_bool(flag, identity);
}

// Three levels, the first that applies decides: the server-managed state, even when it is off;
// then the identity's own target, whose mere presence means on; then the flag for the whole phone.
bool gui_call_features::redirect_always_active(int identity) {
  if (server_manages(aid::using_server_managed_fwd_all, identity))
    return services_.settings.setting_bool(aid::server_managed_fwd_all_state, identity);
  if (valid_identity(identity) && !services_.settings.setting(aid::redirect_identity_allways, identity).empty())
    return true;
  return services_.settings.setting_bool(sid::redirect_allways, -1);
}

// Follows the same order as redirect_always_active, so that state and target belong together. The
// two have to be changed together.
str gui_call_features::redirect_always_target(int identity) {
  if (server_manages(aid::using_server_managed_fwd_all, identity))
    return services_.settings.setting(aid::server_managed_fwd_all_nr, identity);
  str own = valid_identity(identity) ? services_.settings.setting(aid::redirect_identity_allways, identity) : str();
  return !own.empty() ? own : services_.settings.setting(sid::redirect_number);
}

// Busy and timeout forwarding have two levels only, server-managed or phone-wide; there is no
// target of an identity's own as with "always".
bool gui_call_features::redirect_busy_active(int identity) {
  return server_manages(aid::using_server_managed_fwd_busy, identity)
             ? services_.settings.setting_bool(aid::server_managed_fwd_busy_state, identity)
             : services_.settings.setting_bool(sid::redirect_on_busy, -1);
}

str gui_call_features::redirect_busy_target(int identity) {
  return server_manages(aid::using_server_managed_fwd_busy, identity)
             ? services_.settings.setting(aid::server_managed_fwd_busy_nr, identity)
             : services_.settings.setting(sid::redirect_busy_number);
}

bool gui_call_features::redirect_timeout_active(int identity) {
  return server_manages(aid::using_server_managed_fwd_time, identity)
             ? services_.settings.setting_bool(aid::server_managed_fwd_time_state, identity)
             : services_.settings.setting_bool(sid::redirect_on_timeout, -1);
}

str gui_call_features::redirect_timeout_target(int identity) {
  return server_manages(aid::using_server_managed_fwd_time, identity)
             ? services_.settings.setting(aid::server_managed_fwd_time_nr, identity)
             : services_.settings.setting(sid::redirect_time_number);
}

str gui_call_features::redirect_timeout_delay(int identity) {
  return server_manages(aid::using_server_managed_fwd_time, identity)
             ? services_.settings.setting(aid::server_managed_fwd_time_secs, identity)
             : services_.settings.setting(sid::redirect_time);
}

// A delay that is empty or no number gives 0.
int gui_call_features::redirect_timeout_seconds(int identity) { return redirect_timeout_delay(identity).to_int(0); }

// ---- reporting changes -----------------------------------------------------------

void gui_call_features::set_outgoing_identity_quietly(const str& value) {
  if (store() != nullptr) store()->set_value(sid::outgoing_identity, value, false, true, true);
}

// Writes each forwarding flag back with the value it is read with. For each kind, the entry
// written is the identity's server-managed state if the server manages that kind, and otherwise
// the phone-wide flag, which also serves when there is no current identity.
void gui_call_features::refresh_forwarding_states() {
  settings* db = store();
  if (db == nullptr) return;
  int n = current_identity_number();
  if (n < 1 || !services_.settings.setting_bool(aid::using_server_managed_fwd_all, n))
    db->set_bool(sid::redirect_allways, services_.settings.setting_bool(sid::redirect_allways, -1));
  else
    db->set_array_value(aid::server_managed_fwd_all_state, n, redirect_always_active(n) ? "on" : "off");
  if (n < 1 || !services_.settings.setting_bool(aid::using_server_managed_fwd_busy, n))
    db->set_bool(sid::redirect_on_busy, services_.settings.setting_bool(sid::redirect_on_busy, -1));
  else
    db->set_array_value(aid::server_managed_fwd_busy_state, n,
                        services_.settings.setting_bool(aid::server_managed_fwd_busy_state, n) ? "on" : "off");
  if (n < 1 || !services_.settings.setting_bool(aid::using_server_managed_fwd_time, n))
    db->set_bool(sid::redirect_on_timeout, services_.settings.setting_bool(sid::redirect_on_timeout, -1));
  else
    db->set_array_value(aid::server_managed_fwd_time_state, n,
                        services_.settings.setting_bool(aid::server_managed_fwd_time_state, n) ? "on" : "off");
}

void gui_call_features::send_feature_code(const str& code, int identity) {
  if (code.empty()) return;
  // An identity out of range falls back to the current one.
  if (!valid_identity(identity)) identity = current_identity_number();
  if (!identities_.identity_is_usable(identity) || store() == nullptr) return;
  str remembered = services_.settings.setting(sid::outgoing_identity);
  str own(identity, 0);
  // The call has to go out from the identity the code is for. When an update method has already
  // switched to it, the two texts are equal and neither this write nor the one at the end takes
  // place.
  if (remembered != own) store()->set_value(sid::outgoing_identity, own);
  // The dial URI wants the identity counted from 0, so identity 3 is passed as 2.
  str uri = make_dial_uri(code, static_cast<unsigned>(identity - 1), false, true, false);
  if (services_.settings.setting_bool(sid::send_starcodes_with_audio, -1)) {
    events.raise(&call_features_events::dial_due, 3, uri, identities_.usable_identity_address(), str());
  } else {
    // A reference, so the increment takes effect in the calls object and the next channel gets
    // another id.
    int& last_channel_id = calls_.last_channel_id;
    ++last_channel_id;
    services_.sip.start_outgoing_call(str(last_channel_id, 0), uri, str(), str(), str(), 0, true);
  }
  if (remembered != own) store()->set_value(sid::outgoing_identity, remembered);
}

void gui_call_features::update_redirection_state() {
  forwarding_report& r = reported_forwarding();
  // The first run takes the present state as reported and sends nothing; forwarding that is
  // already on at program start causes no code.
  if (r.first) {
    r.first = false;
    for (int i = 1; i <= kIdentities; ++i) {
      r.always[i - 1] = redirect_always_active(i);
      r.busy[i - 1] = redirect_busy_active(i);
      r.timeout[i - 1] = redirect_timeout_active(i);
      // The targets in force now, so that the next change of a target
      // alone is told as a change.
      r.always_target[i - 1] = redirect_always_target(i);
      r.busy_target[i - 1] = redirect_busy_target(i);
      r.timeout_target[i - 1] = redirect_timeout_target(i);
    }
    return;
  }
  // Read before the loop, which overwrites the setting for each usable identity.
  str remembered = services_.settings.setting(sid::outgoing_identity);
  for (int i = 1; i <= kIdentities; ++i) {
    int k = i - 1;
    if (!identities_.identity_is_usable(i)) {
      // With its flags reset, an identity that becomes usable again with forwarding on counts as
      // changed, and its codes are sent anew. The old targets can stay, since the flag alone
      // already differs.
      r.always[k] = r.busy[k] = r.timeout[k] = false;
      continue;
    }
    // Switched before anything is read or sent, so that send_feature_code finds the right identity
    // in place.
    set_outgoing_identity_quietly(str(i, 0));
    bool always = redirect_always_active(i), busy = redirect_busy_active(i), timeout = redirect_timeout_active(i);
    str always_to = redirect_always_target(i), busy_to = redirect_busy_target(i),
        timeout_to = redirect_timeout_target(i);
    // A change is a new state, or a new target while forwarding is on. Going from "100" to "200"
    // with forwarding on is reported; the same change with it off is only noted.
    if (always != r.always[k] || (always && always_to != r.always_target[k])) {
      if (always) {
        str code = services_.settings.setting(sid::redirect_always_on_code);
        // The code is tested before the target is appended, because the joined text would not be
        // empty and the bare target would be dialled. With the code "*21" and the target "200",
        // "*21200" is sent.
        if (!code.empty()) send_feature_code(code + always_to, i);
        events.raise(&call_features_events::action_url, "redirection_on", str());
      } else {
        // No test is needed here, as send_feature_code itself returns on an empty code. The action
        // URL is raised either way.
        send_feature_code(services_.settings.setting(sid::redirect_always_off_code), i);
        events.raise(&call_features_events::action_url, "redirection_off", str());
      }
    }
    if (busy != r.busy[k] || (busy && busy_to != r.busy_target[k])) {
      str code = services_.settings.setting(busy ? sid::redirect_busy_on_code : sid::redirect_busy_off_code);
      // The target follows the code only when switching on; the off code is sent alone. Unlike
      // "always", busy and timeout raise no action URL.
      if (!code.empty()) send_feature_code(busy ? code + busy_to : code, i);
    }
    if (timeout != r.timeout[k] || (timeout && timeout_to != r.timeout_target[k])) {
      str code = services_.settings.setting(timeout ? sid::redirect_time_on_code : sid::redirect_time_off_code);
      if (!code.empty()) send_feature_code(timeout ? code + timeout_to : code, i);
    }
    // Noted even when no code is configured, so the same change is not handled again at the next
    // update.
    r.always[k] = always;
    r.busy[k] = busy;
    r.timeout[k] = timeout;
    r.always_target[k] = always_to;
    r.busy_target[k] = busy_to;
    r.timeout_target[k] = timeout_to;
  }
  // Has to stay behind the loop; otherwise the phone would go on dialling from the last usable
  // identity.
  set_outgoing_identity_quietly(remembered);
}

void gui_call_features::update_dnd_state() {
  dnd_report& r = reported_dnd();
  if (r.first) {
    // As with forwarding, the first run only records and reports nothing.
    r.first = false;
    for (int i = 1; i <= kIdentities; ++i) r.on[i - 1] = services_.settings.setting_bool(aid::dnd_mode, i);
    return;
  }
  str remembered = services_.settings.setting(sid::outgoing_identity);
  for (int i = 1; i <= kIdentities; ++i) {
    if (!identities_.identity_is_usable(i)) {
      // Recorded as off, so that do-not-disturb still in force is reported once the identity is
      // usable again.
      r.on[i - 1] = false;
      continue;
    }
    set_outgoing_identity_quietly(str(i, 0));
    bool on = dnd_allowed(i);
    if (on == r.on[i - 1]) continue;
    str code = services_.settings.setting(on ? sid::dnd_on_code : sid::dnd_off_code);
    // The code is optional, but the action URL below is raised for each change.
    if (!code.empty()) send_feature_code(code, i);
    events.raise(&call_features_events::action_url, on ? "dnd_on" : "dnd_off", str());
    r.on[i - 1] = on;
  }
  set_outgoing_identity_quietly(remembered);
}

// ---- redirecting and refusing ------------------------------------------------------

bool gui_call_features::redirect_call(const str& call_id, const str& reason, const str& local_uri, int identity) {
  if (services_.settings.setting_bool(sid::disable_deflection, -1)) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Deflection is disabled by setting, so cannot redirect call id=%s reason=%s\n",
               call_id.c_str(), reason.c_str());
    return false;
  }
  // Only "no-answer" and "user-busy" have numbers of their own; any other reason uses the general
  // one.
  str target = reason == "no-answer"   ? services_.settings.setting(sid::redirect_time_number)
               : reason == "user-busy" ? services_.settings.setting(sid::redirect_busy_number)
                                       : services_.settings.setting(sid::redirect_number);
  // These say whether the phone's own flags count. With an identity given, a kind that the server
  // manages is taken out, so the phone does not forward for it as well. With -1 all of them count.
  bool all = true, busy = true, time = true, forced = false;
  if (identity != -1) {
    all = !services_.settings.setting_bool(aid::using_server_managed_fwd_all, identity);
    busy = !services_.settings.setting_bool(aid::using_server_managed_fwd_busy, identity);
    time = !services_.settings.setting_bool(aid::using_server_managed_fwd_time, identity);
    str own = services_.settings.setting(aid::redirect_identity_allways, identity);
    // The identity's own target replaces the number chosen by the reason and needs none of the
    // phone-wide flags.
    if (!own.empty()) {
      target = own;
      forced = true;
    }
  }
  // The mailbox is a last resort, for identities of this kind only and only when no target was
  // found.
  if (target.empty() && valid_identity(identity) && identities_.identity_is_ocs(identity))
    target = services_.settings.setting(aid::user_mailbox, identity);
  bool enabled = (services_.settings.setting_bool(sid::redirect_allways, -1) && all) ||
                 (services_.settings.setting_bool(sid::redirect_on_busy, -1) && busy) ||
                 (services_.settings.setting_bool(sid::redirect_on_timeout, -1) && time) || forced;
  // Both are needed; a number left in the settings does nothing while forwarding is off.
  if (target.empty() || !enabled) return false;
  str uri =
      make_dial_uri(target, static_cast<unsigned>(services_.settings.current_identity()), false, false, false);
  // Both addresses are brought to the same form before comparing, so that a different spelling
  // does not hide a redirect back to the number that was called.
  if (gui_text::normalize_uri(local_uri) == gui_text::normalize_uri(uri)) {
    log_printf(LOG_WARN, LOG_MOD_GUI,
               "Cannot redirect call id=%s cause redirect number= %s is identical to local number= %s\n",
               call_id.c_str(), target.c_str(), local_uri.c_str());
    return false;
  }
  log_printf(LOG_INFO, LOG_MOD_GUI, "Redirecting call id=%s red_num=%s reason=%s\n", call_id.c_str(), uri.c_str(),
             reason.c_str());
  services_.sip.redirect_call(call_id, uri, reason);
  channel_iterator channel = calls_.find_channel_by_id_text(call_id);
  // The status text is for the display only; the redirect has been sent even if no channel is
  // found.
  if (channel.valid()) channel->call_status_text = str("Redirected to ") + target;
  return true;
}

// Returns true when the call was refused and false when it was redirected instead, which
// ring_timeout turns into the closing reason. The "missed" URL is raised before the outcome is
// known, so a redirected call raises it too.
bool gui_call_features::deny_call(const str& call_id, const str& reason, const str& called, int identity,
                                  bool decline) {
  events.raise(&call_features_events::action_url, "missed", call_id);
  if (services_.settings.setting_bool(sid::disconnected_url_on_reject, -1))
    events.raise(&call_features_events::action_url, "disconnected", call_id);
  // Do-not-disturb goes before forwarding: the call is answered with 480 and no redirect is tried.
  if (dnd_allowed(current_identity_number())) {
    services_.sip.reject_call(call_id, str("480 Do Not Disturb"));
    return true;
  }
  if (redirect_call(call_id, reason, called, identity)) return false;
  // 603 needs both the caller's wish to decline and the setting; in all other cases the answer is
  // 486.
  str status =
      decline && services_.settings.setting_bool(sid::reject_calls_with_603, -1) ? "603 Decline" : "486 Busy Here";
  log_printf(LOG_INFO, LOG_MOD_GUI, "Denying call id=%s reason=%s\n", call_id.c_str(), reason.c_str());
  services_.sip.reject_call(call_id, status);
  return true;
}

void gui_call_features::start_ring_timeout(channel_iterator channel) {
  if (!channel.valid() || !services_.settings.setting_bool(sid::redirect_on_timeout, -1)) return;
  str delay = services_.settings.setting(sid::redirect_time).trim();
  // A delay that is not a number starts no timer, and neither does a call that is already
  // connected.
  if (!delay.is_number() || channel->call_state == line_status::connected) return;
  unsigned secs = timeout_limit_secs(static_cast<unsigned>(delay.to_int(0)));
  // The timer gets the id and not the iterator, because the channel may be deleted before the time
  // is up. The limit is applied before the change to milliseconds.
  TIMEOUT_START(channel->timer, static_cast<int>(secs * 1000), ring_timeout, 0, this, id_arg(channel->id));
}

void gui_call_features::ring_timeout(void* features, void* id) {
  gui_call_features* f = static_cast<gui_call_features*>(features);
  // Looked up anew by its id; a channel deleted in the meantime gives an invalid iterator, which
  // the next test catches.
  channel_iterator channel = f->calls_.find_channel_by_id(static_cast<int>(reinterpret_cast<intptr_t>(id)));
  // A call taken meanwhile stays.
  if (!channel.valid() || channel->call_state != line_status::ringing) {
    f->machine_.goto_best_state(true);
    return;
  }
  // With this reason redirect_call starts from the number for unanswered calls; if no redirect
  // comes about, the call is refused as busy, since declining is not asked for.
  bool refused = f->deny_call(str(channel->id, 0), str("no-answer"), channel->local_address, channel->identity, false);
  // Entered in the list while the channel still exists; its data is needed for the entry.
  f->calls_.add_missed_call(channel);
  // Refused or forwarded already: the channel closes without refusing the
  // call a second time.
  const int reason = refused ? kReasonRefused : kReasonRedirected;
  channel->close(reason);
  f->calls_.delete_channel(channel, reason);
  f->machine_.goto_best_state(true);
}
