// Keys a server drives: "button" keys acting on the remote key records
// that application/x-buttons bodies describe, the button events sent back,
// line-seize answers and shared-line appearance states.

#include "core/encode.h"
#include "core/text_util.h"
#include "core/uri.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "sip/sip_interface.h"
#include "settings/settings.h"
#include "core/sip_text.h"

namespace {

constexpr int kReasonTidy = 6;

// Header fields a remote key's call may carry from its URI.
const char* const kAllowedCallHeaders[] = {"Subject", "Priority", "Alert-Info", "Call-Info", "Organization",
                                           "Answer-Mode", "Priv-Answer-Mode"};

bool allowed_header_name(const str& name) {
  for (const char* h : kAllowedCallHeaders)
    if (name == h) return true;
  return false;
}

bool has_control_chars(const str& text) {
  for (int i = 0; i < text.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// The host without a port.
str bare_host(const str& server) {
  str s = server.trim(str("<>"));
  int at = s.find('@');
  if (at >= 0) s = s.substr(at + 1);
  int colon = s.find(':');
  if (s.starts_with("sip") && colon >= 0) {
    s = s.substr(colon + 1);
    colon = s.find(':');
  }
  return colon >= 0 ? s.left(colon) : s.field(0, ';');
}

// A URL from a remote key record is fetched only from a server the phone
// is configured for.
bool configured_host(gui_settings_view& settings, const str& host) {
  if (host.empty()) return false;
  for (int n = 1; n <= gui_fkey_actions::kIdentities; ++n) {
    if (host == bare_host(settings.setting(aid::user_host, n))) return true;
    str outbound = settings.setting(aid::user_outbound, n);
    if (!outbound.empty() && host == bare_host(outbound)) return true;
  }
  return false;
}

}  // namespace

str gui_fkey_actions::remote_call_headers(const str& uri_headers) {
  str extra;
  for (int i = 0;; ++i) {
    str field = get_query_field(uri_headers, i);
    if (field.empty()) break;
    str name, value;
    if (!field.split_at(str("="), name, value)) continue;
    value = url_unescape(value);
    // Only known header names, and nothing that could end a header line.
    if (!allowed_header_name(name) || has_control_chars(value)) continue;
    extra += name + ": " + value + "\r\n";
  }
  return extra;
}

bool gui_fkey_actions::handle_fkey_button(const str& key) {
  int record = -1;
  int key_index = 0;
  str identity;
  if (fixed_key_is_configured(key)) {
    str type, value;
    fixed_key_definition(key, type, value);
    record = parse_led_key(value);
  } else {
    key_index = parse_fkey_index(key);
    record = parse_led_key(keys_.fkey_value(key_index));
    identity = keys_.fkey_identity_text(key_index);
  }
  if (record < 0 || record >= kRemoteKeys) return false;
  if (!identity.empty() && settings_.store() != nullptr) settings_.store()->set_value(sid::outgoing_identity, identity);
  const fkey_remote_state& r = keys_.fkey_remote_states[record];
  if (!(r.e == "push") || r.action.empty()) return false;
  int identity_index = identity.to_int(0) - 1;
  if (r.action == "invite") {
    str uri = r.n;
    str display, inner, params;
    if (r.n.find('<') >= 0 && parse_contact(r.n, display, inner, params, true)) uri = inner;
    else if (r.n.find('<') >= 0) uri = inner.empty() ? r.n : inner;
    str scheme, user, host, port, uri_params, headers;
    parse_sip_url(uri, scheme, user, host, port, uri_params, headers);
    str extra = remote_call_headers(headers);
    str number = r.n;
    if (!is_dial_number(r.n)) {
      str rebuilt = host.empty() ? str() : make_sip_url(scheme, user, host, port, uri_params, str());
      number = rebuilt.empty() ? str() : str("<") + rebuilt + ">";
    }
    if (number.empty()) return false;
    int sender = r.sender.to_int(-1);
    const int identity = sender >= 0 ? sender : identities_.current_identity();
    calls_.call_number(number, identities_.stored_identity_address(identity), str(), extra);
  } else if (r.action == "actionurl") {
    WebUri uri(r.n, true, true);
    if (configured_host(settings_, uri.GetHost())) post_action_url(uri);
  } else if (r.action == "message") {
    send_button_event(record, identity_index, 0);
    channel_iterator c = calls_.find_channel_by_line_key(key_index);
    if (c.valid() && c->call_state == line_status::offhook) {
      calls_.delete_channel(c, kReasonTidy);
      machine_.goto_best_state(false);
    }
  } else if (r.action == "seize") {
    send_button_event(record, identity_index, 0);
    if (!calls_.find_channel_by_line_key(key_index).valid()) {
      channel_iterator c = calls_.allocate_channel(++calls_.last_channel_id, false, key_index, str(), str(), -1);
      if (c.valid()) start_dialing_on_channel(c, str());
    }
  } else if (r.action == "release") {
    send_button_event(record, identity_index, 0);
    calls_.delete_channels(line_status::offhook, line_status::offhook, kReasonTidy);
    machine_.goto_best_state(true);
  }
  return false;
}

void gui_fkey_actions::send_button_event(int record, int identity_index, int) {
  if (record < 0 || record >= kRemoteKeys) return;
  if (identity_index < 0) identity_index = identities_.current_identity();
  const fkey_remote_state& r = keys_.fkey_remote_states[record];
  str body = str("k=") + r.key + "\r\na=" + r.action + "\r\nt=" + services_.sip.get_instance_id(identity_index, false) +
             "\r\n";
  services_.sip.send_buttons_message(str(identity_index, 0), r.n, body);
}

void gui_fkey_actions::if_x_buttons(const str& identity, const str&, const str& body) {
  int current = -1;
  str rest = body;
  while (!rest.empty()) {
    str line = rest.pop_line().trim();
    if (line.empty()) {
      current = -1;
      continue;
    }
    char f = line[0];
    if (f < 'a' || f > 'z') continue;
    str value = str::header_value(line, str(&f, 1), str(), '=');
    if (f == 'k') {
      current = parse_led_key(value);
      if (current >= 0 && current < kRemoteKeys) {
        keys_.fkey_remote_states[current].reset();
        keys_.fkey_remote_states[current].key = value;
      } else {
        current = -2;
      }
      continue;
    }
    if (current < 0) continue;
    fkey_remote_state& r = keys_.fkey_remote_states[current];
    switch (f) {
      case 'n':
        r.n = value;
        r.sender = identity;
        break;
      case 'a': r.action = value; break;
      case 'l': r.l = value; break;
      case 'c': r.c = value; break;
      case 'i': r.i = value; break;
      case 'e': r.e = value; break;
      case 'o':
        if (value == "local" || value == "green") r.colour = 1;
        else if (value == "remote" || value == "red") r.colour = 0;
        else if (value == "orange") r.colour = 2;
        break;
      case 's': {
        r.state = value;
        if (value == "busy") {
          channel_iterator c = calls_.find_channel(line_status::offhook);
          if (c.valid()) calls_.if_busy(str(c->id, 0), str("Timeout"), str("busy"));
        } else if (value == "dialtone") {
          if (calls_.find_channel(line_status::offhook).valid()) machine_.goto_state(gui_state::edit_number);
        } else if (value == "ringback") {
          channel_iterator c = calls_.find_channel(line_status::calling);
          if (c.valid()) calls_.if_ringing(str(c->id, 0), c->remote, str(), 0);
        }
        break;
      }
      default: break;
    }
  }
  machine_.DisplayState(false, false);
}

void gui_fkey_actions::if_line_seize(const str& call_id, bool active) {
  calls_.line_seize_pending = false;
  channel_iterator c = calls_.find_channel_by_id_text(call_id);
  if (!c.valid() || c->call_state != line_status::offhook) return;
  if (!active) {
    calls_.if_busy(call_id, str("Timeout"), str("busy"));
    return;
  }
  c->seize_pending = false;
  if (c->seize_request == 0) {
    machine_.DisplayState(false, false);
    return;
  }
  c->seize_request = 0;
  events.raise(&fkey_actions_events::call_attempt_requested, c, c->remote, c->local_address, c->call_attempt_extra);
  machine_.goto_state(gui_state::calling);
}

void gui_fkey_actions::if_shared_line_state(const str& key, const str& appearance, const str& state_text) {
  if (!key.is_number() || appearance.empty() || state_text.empty()) return;
  int first = key.to_int(-1);
  if (first < 0 || first >= kFkeys) return;
  str identity = keys_.fkey_identity_text(first);
  bool all = appearance == "*";
  monitor_state state = monitor_state::idle;
  const str& s = state_text;
  if (s == "seized" || s == "progressing" || s == "proceeding") state = monitor_state::proceeding;
  else if (s == "active" || s == "bridge-active") state = monitor_state::talking;
  else if (s == "alerting") state = monitor_state::ringing;
  else if (s == "held" || s == "bridge-held" || s == "held-private") state = monitor_state::held;
  int wanted = appearance.to_int(0);
  int count = 0;
  for (int k = first; k < kFkeys; ++k) {
    if (!(fkey_type(k) == "mult") || !(keys_.fkey_identity_text(k) == identity)) continue;
    ++count;
    if (!all && count != wanted) continue;
    key_dialog_state& d = keys_.key_dialog_states[k];
    d.state = state;
    if (state == monitor_state::idle) {
      d.texts[0].clear();
      d.texts[1].clear();
    }
    if (!all) break;
  }
}
