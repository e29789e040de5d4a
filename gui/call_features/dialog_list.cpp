// The Dialog screen's list of the calls that other phones are in, as the
// dialog subscriptions of the function keys report them.

#include "gui/base/text_forms.h"
#include "gui/call_features/call_features.h"
#include "gui/call_features/dialog_texts.h"
#include "sip/dialog.h"
#include "sip/sip_interface.h"
#include "sip/subscription.h"

using dialog_texts::block_has;
using dialog_texts::block_value;
using gui_text::sip_uri_of;

// A dialog between these two parties is a call of this phone: some
// channel talks to one of them from an identity whose address is the other.
bool gui_call_features::is_own_dialog(const str& local, const str& remote) {
  str a = gui_text::normalize_uri(sip_uri_of(local));
  str b = gui_text::normalize_uri(sip_uri_of(remote));
  if (a.empty() || b.empty()) return false;
  for (const line_status& channel : calls_.channels) {
    str far = gui_text::normalize_uri(sip_uri_of(channel.remote));
    if (far.empty()) continue;
    str own = gui_text::normalize_uri(sip_uri_of(identities_.identity_address(channel.identity)));
    if ((far.equals(b, false) && own.equals(a, false)) || (far.equals(a, false) && own.equals(b, false)))
      return true;
  }
  return false;
}

void gui_call_features::add_subscription_dialogs(list<str>& items, list<str>& values) {
  const bool show_connected = services_.settings.setting_bool(sid::show_connected_call_in_monitor_view, -1);
  const bool names = services_.settings.setting_bool(sid::show_name_dialog, -1);
  list<monitored_entity>& entities = services_.sip.dialog_states;
  for (auto e = entities.rbegin(); e.valid(); --e) {
    if (!marks_.cc_subscription_id.empty() && e->name == marks_.cc_subscription_id) continue;
    list<str> key_names;
    for (const subscription& s : services_.sip.subscriptions) {
      if (!s.call_id.equals(e->call_id, false)) continue;
      for (int k = 0; k < gui_keys::kFkeys; ++k)
        if (keys_.fkeys[k].GetSubscriptionKey() == s.key) key_names.push_back(str("P") + str(k + 1, 0));
      break;
    }
    if (key_names.empty()) key_names.push_back(str());
    for (auto d = e->dialogs.rbegin(); d.valid(); --d) {
      const str& local = d->local_name;
      const str& remote = d->remote_name;
      if (d->state.equals(str("idle"), false) || local.equals(remote, false)) continue;
      if (gui_text::uri_user_or_host(sip_uri_of(local)).empty() ||
          gui_text::uri_user_or_host(sip_uri_of(remote)).empty())
        continue;
      const bool ringing = !d->state.equals(str("confirmed"), true);
      const bool incoming = d->direction.equals(str("recipient"), false);
      if (!ringing && !show_connected) continue;
      if (is_own_dialog(local, remote)) continue;
      str mark = str(" ") + (ringing ? dialog_texts::ring_mark() : dialog_texts::call_mark()) + " ";
      str local_text = names ? format_remote_identity(local) : gui_text::uri_user_or_host(sip_uri_of(local));
      str remote_text = names ? format_remote_identity(remote) : gui_text::uri_user_or_host(sip_uri_of(remote));
      const bool initiator = d->direction.equals(str("initiator"), true);
      str text = initiator ? local_text + mark + remote_text : remote_text + mark + local_text;
      for (const str& key_name : key_names) {
        bool duplicate = dialog_texts::is_duplicate_entry(items, values, text, [&](const str& old) {
          const bool old_ring = block_has(old, "monitor_ring");
          const bool old_in = block_has(old, "monitor_incoming");
          if (!(ringing && incoming)) return 2;
          if (!old_ring || !old_in) return 0;
          return block_value(old, "monitor_pkey").equals(key_name, true) ? 2 : 1;
        });
        if (duplicate) continue;
        str block;
        if (ringing) str::header_set(block, str("monitor_ring"), str("true"));
        if (incoming) str::header_set(block, str("monitor_incoming"), str("true"));
        str::header_set(block, str("monitor_line"), str(e->identity, 0));
        str::header_set(block, str("monitor_remote"), remote);
        str::header_set(block, str("monitor_originally_called"), initiator ? remote : local);
        str::header_set(block, str("monitor_fkey_idx"), e->name);
        str::header_set(block, str("monitor_pkey"), key_name);
        dialog_texts::add_entry(items, values, text, block, ringing && incoming);
      }
    }
  }
}
