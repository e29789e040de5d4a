// Query values "$name" of outgoing URLs (action URLs, provisioning and
// minibrowser addresses) filled with the phone's values: the call, the
// identity, the phone, an LED text and any setting that is not a secret.

#include "core/sip_text.h"
#include "gui/action_urls/action_urls.h"
#include "gui/base/text_forms.h"
#include "gui/calls/calls.h"
#include "gui/identities/identities.h"
#include "provisioning/url_values.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"

namespace {

struct gui_context {
  gui_action_urls* urls;
  const line_status* channel;
  const str* csta_id;
  list<str> led_fields;  // led_nr, led_freq, led_color, action
};

str gui_variable(void* context, const str& name) {
  gui_context& c = *static_cast<gui_context*>(context);
  str value;
  if (c.urls->call_or_phone_variable(name, c.channel, *c.csta_id, c.led_fields, value)) return value;
  return query_setting_value(c.urls->settings().store(), name);
}

}  // namespace

const line_status* gui_action_urls::find_channel(const list<int>& states, bool reverse) {
  gui_calls::channel_iterator it = calls_.find_channel(states, reverse, false);
  return it.valid() ? &*it : nullptr;
}

const line_status* gui_action_urls::query_channel(const str& call_id) {
  if (!call_id.empty()) {
    gui_calls::channel_iterator it = calls_.find_channel_by_id_text(call_id);
    return it.valid() ? &*it : nullptr;
  }
  list<int> talking;
  talking.push_back(line_status::ringing);
  talking.push_back(line_status::connected);
  talking.push_back(line_status::ringback);
  const line_status* channel = find_channel(talking, true);
  if (channel == nullptr) {
    list<int> calling;
    calling.push_back(line_status::calling);
    channel = find_channel(calling, true);
  }
  return channel;
}

WebUri gui_action_urls::replace_query_variables(const WebUri& url, const str& call_id, const str& led_text) {
  if (url.GetQuery().find('$') < 0) return url;
  gui_context c{this, query_channel(call_id), &call_id, list<str>()};
  str head, rest;
  if (led_text.split_at(str(":"), head, rest) && head == "LED") {
    for (int i = 0; i < 4; ++i) c.led_fields.push_back(rest.field(i, '|'));
  } else {
    for (int i = 0; i < 3; ++i) c.led_fields.push_back(str());
    c.led_fields.push_back(led_text);
  }
  return replace_query_values(url, &gui_variable, &c);
}

bool gui_action_urls::call_or_phone_variable(const str& name, const line_status* channel, const str& call_id,
                                             const list<str>& led_fields, str& value) {
  static const char* const kCallNames[] = {"local",     "remote",     "call-id",      "display_remote",
                                           "display_local", "active_key", "cancel_reason"};
  for (int i = 0; i < 7; ++i) {
    if (!name.equals(str(kCallNames[i]), false)) continue;
    if (channel == nullptr) return true;
    switch (i) {
      case 0: value = gui_text::normalize_uri(channel->local_address); break;
      case 1: value = gui_text::normalize_uri(channel->remote); break;
      case 2: value = sip_.get_sip_call_id(str(channel->id, 0)); break;
      case 3: {
        str display, uri, params;
        if (parse_contact(channel->remote, display, uri, params, true)) value = display;
        break;
      }
      case 4: value = settings_.setting(aid::user_realname, channel->identity); break;
      case 5: value = channel->line_key >= 0 ? str(channel->line_key + 1, 0) : str(); break;
      default: value = channel->end_reason; break;
    }
    return true;
  }
  if (name.equals(str("csta_id"), false)) {
    value = call_id;
    return true;
  }
  if (name.equals(str("context_url"), false)) {
    const int n = call_id.to_int(-1);
    if (!call_id.empty() && call_id == str(n, 0) && n >= 0 && n < kIdentities) value = identities_.identity_address(n + 1);
    return true;
  }
  static const char* const kLedNames[] = {"led_nr", "led_freq", "led_color", "action"};
  int field = 0;
  for (auto it = led_fields.begin(); it.valid(); ++it, ++field) {
    if (field < 4 && name.equals(str(kLedNames[field]), false)) {
      value = *it;
      return true;
    }
  }
  const int current = identities_.current_identity() + 1;
  if (name.equals(str("nr_ongoing_calls"), false)) {
    value = str(calls_.channels.count(), 0);
  } else if (name.equals(str("reregister"), false)) {
    value = bool_to_setting_text(identities_.registration_pending != 0);
  } else if (name.equals(str("active_url"), false)) {
    value = identities_.identity_address(current);
  } else if (name.equals(str("active_user"), false)) {
    value = settings_.setting(aid::user_name, current);
  } else if (name.equals(str("active_host"), false)) {
    value = settings_.setting(aid::user_host, current);
  } else if (name.equals(str("expansion_module"), false)) {
    value = str(expansion_module_count_, 0);
  } else if (name.equals(str("phone_ip"), false)) {
    value = settings_.setting(sid::ip_adr);
  } else {
    return false;
  }
  return true;
}
