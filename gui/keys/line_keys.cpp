// The function key a call is bound to: the line, shared-line ("mult"),
// server "button" and "dest" keys that match the call's addresses, else a
// free line key; and the shared-line keys the SIP stack's appearance
// events name.

#include "Common/dns/dns_resolver.h"
#include "core/log.h"
#include "core/sip_text.h"
#include "core/uri.h"
#include "gui/base/text_forms.h"
#include "gui/calls/calls.h"
#include "gui/identities/identities.h"
#include "gui/keys/key_names.h"
#include "gui/keys/keys.h"
#include "sip/sip_interface.h"

namespace {

// Keys P1 to P12: the shared-line keys the stack's events can name.
constexpr int kPhoneKeys = 12;
constexpr int kIdentities = 12;

const str kLineParam("line");

bool is_line_type(const str& type) { return type == "line" || type == "mult" || type == "button"; }

}  // namespace

// The result counts from 1, so callers take 1 off where an index is needed. The first word of the
// key's context is the number, and text that is no number gives 0.
int gui_keys::fkey_identity_number(int key) {
  // "active" and a key before the first give the current identity: no text is made of it.
  if (key < 0) return current_identity_number();
  const str text = setting(aid::fkey_context, key);
  if (text == "active") return current_identity_number();
  return text.field(0, ' ').to_int(0);
}

// The value must parse to a record within fkey_remote_states before the array is read; any other
// value means the key seizes nothing.
bool gui_keys::fkey_seizes_line(int key) {
  const int record = key_names::parse_led_key(fkey_value(key));
  return record >= 0 && record < kRemoteKeys && fkey_remote_states[record].action == "seize";
}

// With an address the search goes to find_function_key_for_uri, the local address first and the
// remote one as its fallback. Only with neither is the first unbound key for the current identity
// looked for here; -1 means there is none.
int gui_keys::find_line_key(const str& remote_uri, const str& local_uri) {
  if (!local_uri.empty()) return find_function_key_for_uri(local_uri, remote_uri, local_uri);
  if (!remote_uri.empty()) return find_function_key_for_uri(remote_uri, str(), local_uri);
  const int current = current_identity_number();
  const bool shared = is_shared_line(current);
  for (int k = 0; k < kFkeys; ++k) {
    const str type = fkey_type(k);
    if (type == "button") {
      if (!fkey_seizes_line(k)) continue;
      // The event takes the identity as an index from 0, hence the 1 taken off.
      events.raise(&keys_events::button_event_requested, key_names::parse_led_key(fkey_value(k)),
                   fkey_identity_number(k) - 1, 0);
    } else if (!type.empty() && type != "line" && type != "mult") {
      continue;
    }
    // While the current identity is shared, its plain "line" keys are passed over.
    if (type == "line" && shared) continue;
    if ((type == "line" || type == "mult") && fkey_identity_number(k) != current) continue;
    // A shared-line key is passed over while its appearance is talking, held or proceeding, even
    // if no channel on this phone is bound to it.
    if (type == "mult" && shared) {
      const monitor_state appearance = key_dialog_states[k].state;
      if (appearance == monitor_state::talking || appearance == monitor_state::held ||
          appearance == monitor_state::proceeding) {
        log_printf(LOG_INFO, LOG_MOD_GUI, "Shared line key skipped because state is %d\n",
                   static_cast<int>(appearance));
        continue;
      }
    }
    if (!calls_.find_channel_by_line_key(k).valid()) return k;
  }
  return -1;
}

// The identity number (1..12) an address belongs to, -1 when none: by the
// stack's identity index, by the stored address, or, for the phone's own
// IP address, by the user part.
int gui_keys::identity_number_for_uri(int index, const str& user, const str& host) {
  // The stack counts identities from 0 and the keys from 1: index 2 is identity 3.
  if (index >= 0 && index < kIdentities) return index + 1;
  int n = identities_.identity_for_address(user + "@" + host, false);
  // The search by user part alone is kept for addresses whose host is this phone's own IP; with a
  // foreign host an equal user name proves nothing.
  if (n != -1 || host.empty() || !(host == setting(sid::ip_adr))) return n;
  for (int i = 1; i <= kIdentities; ++i) {
    const str stored = identities_.stored_identity_address(i - 1);
    if (stored.empty()) continue;
    str scheme, stored_user, stored_host, port, params, headers;
    parse_sip_url(gui_text::sip_uri_of(stored), scheme, stored_user, stored_host, port, params, headers);
    if (stored_user == user) return i;
  }
  return -1;
}

// The user parts must be equal. A host missing on either side then counts as a match, and so do
// equal hosts. Otherwise the key's host name is looked up in the DNS cache and the first line of
// the answer is compared; a name that is not cached does not match.
bool gui_keys::dest_key_matches(int key, const str& user, const str& host) {
  const str dial = dial_uri(fkey_value(key), fkey_identity_number(key) - 1);
  if (dial.empty()) return false;
  str scheme, key_user, key_host, port, params, headers;
  parse_sip_url(gui_text::sip_uri_of(dial), scheme, key_user, key_host, port, params, headers);
  if (!(key_user == user)) return false;
  if (key_host.empty() || host.empty() || key_host == host) return true;
  str cached;
  return services_.dns.lookup_cache(key_host, kDnsA, cached) && cached.trim("\r\n").field(0, '\n').trim("\r\n") == host;
}

// Keys are tried in order and the first that fits is returned. If none fits, the search runs once
// more with the fallback address; that call has an empty fallback itself, so it ends in
// free_line_key instead of recursing further.
int gui_keys::find_function_key_for_uri(const str& uri, const str& fallback, const str& local_uri) {
  if (log_get_level(LOG_MOD_GUI) >= LOG_INFO)
    log_printf(LOG_INFO, LOG_MOD_GUI, "find_function_key_for_uri: Looking to match %s\n", uri.c_str());
  str display, address, params;
  parse_contact(uri, display, address, params, false);
  if (address.empty()) address = uri;
  const int index = services_.sip.identity_from_uri(uri);
  const bool own_index = index >= 0 && index < kIdentities;
  const str stored = own_index ? identities_.stored_identity_address(index) : str();
  // A "line" parameter on one of the phone's own identities puts the stored address in place of
  // the one in the URI, so "dest" keys are compared with the stored one.
  if (!get_header_param(params, kLineParam, ';').empty() && !stored.empty()) address = stored;
  // The user and host parts are needed only without the stack's identity
  // index and for "dest" keys: the address is parsed when first asked.
  str user, host;
  bool parsed = false;
  auto parse_address = [&] {
    if (parsed) return;
    parsed = true;
    str scheme, port, uri_params, headers;
    parse_sip_url(address, scheme, user, host, port, uri_params, headers);
  };
  // Without the stack's index the identity can only be found from user and host, so they must be
  // filled before the next call.
  if (!own_index) parse_address();
  const int identity = identity_number_for_uri(index, user, host);
  const bool shared = identity > 0 && is_shared_line(identity);
  for (int k = 0; k < kFkeys; ++k) {
    const str type = fkey_type(k);
    const bool bound = calls_.find_channel_by_line_key(k).valid();
    if (is_line_type(type) && fkey_identity_number(k) == identity) {
      // A seizing button is returned even when a channel is bound to it. A "mult" key of a shared
      // identity must be idle or ringing and unbound. The last branch takes unbound "line" and
      // "mult" keys, and only while the identity is not shared.
      if (type == "button") {
        if (fkey_seizes_line(k)) return k;
      } else if (type == "mult" && shared) {
        const monitor_state appearance = key_dialog_states[k].state;
        if ((appearance == monitor_state::idle || appearance == monitor_state::ringing) && !bound) return k;
      } else if (!shared && !bound) {
        return k;
      }
    } else if (type == "dest" && !bound) {
      parse_address();
      if (dest_key_matches(k, user, host)) return k;
    }
  }
  if (!fallback.empty()) return find_function_key_for_uri(fallback, str(), local_uri);
  return free_line_key();
}

// The last resort when no address fits: the first unbound "line" key of the current identity that
// has no value of its own, or a seizing button if one comes earlier. The result is -1 when there
// is neither.
int gui_keys::free_line_key() {
  const int current = current_identity_number();
  for (int k = 0; k < kFkeys; ++k) {
    const str type = fkey_type(k);
    if (type == "line" && fkey_identity_number(k) == current && fkey_value(k).empty() &&
        !calls_.find_channel_by_line_key(k).valid())
      return k;
    if (type == "button" && fkey_seizes_line(k)) return k;
  }
  return -1;
}

// A key whose normalized URI is equal ends the search at once. A key that shares only the user or
// host is remembered while the loop goes on, and a later one replaces it: weak matches on keys 2
// and 5 give 5.
int gui_keys::find_fkey_by_type_and_uri(const str& type, const str& uri) {
  const str normal = gui_text::normalize_uri(uri);
  const str user_or_host = gui_text::uri_user_or_host(uri);
  int remembered = -1;
  for (int k = 0; k < kFkeys; ++k) {
    if (!(fkey_type(k) == type)) continue;
    const str value = fkey_value(k);
    if (gui_text::normalize_uri(value) == normal) return k;
    if (gui_text::uri_user_or_host(value) == user_or_host) remembered = k;
  }
  return remembered;
}

// The result is the index of the matching key as text, "0" to "11", or empty when no key matches.
// Each key's address is rebuilt as sip:user@host, with the user escaped and the port added only
// when there is one, so that it has the form of the URI it is compared with.
str gui_keys::shared_line_uris(const str& uri) {
  for (int k = 0; k < kPhoneKeys; ++k) {
    if (!(fkey_type(k) == "mult")) continue;
    const str dial = dial_uri(fkey_value(k), fkey_identity_number(k) - 1);
    str scheme, user, host, port, params, headers;
    parse_sip_url(gui_text::sip_uri_of(dial), scheme, user, host, port, params, headers);
    str rebuilt = str("sip:") + url_escape(user) + "@" + host;
    if (!port.empty()) rebuilt += str(":") + port;
    if (rebuilt.equals(uri, false)) return str(k, 0);
  }
  return str();
}
