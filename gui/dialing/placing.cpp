// Placing calls: a dialled number, SIP address or name-address becomes the
// request URI of a call for an identity (make_dial_uri), the channel of an
// outgoing call is prepared (emergency numbers, speed dial, international
// domain names) and handed to the SIP stack. Also the media-security
// suffix of the Connected screen and the reaction to the network link.

#include "Common/dns/dns_resolver.h"
#include "contacts/call_lists.h"
#include "contacts/contact.h"
#include "contacts/contact_manager_registry.h"
#include "core/idn.h"
#include "core/log.h"
#include "core/regex.h"
#include "core/sip_text.h"
#include "emergency/emergency_calls.h"
#include "gui/base/text_forms.h"
#include "gui/calls/calls.h"
#include "gui/dialing/dialing.h"
#include "gui/identities/identities.h"
#include "sip/sip_interface.h"

namespace {

// Digits, "#", "*", "+" and "-" only (the empty text counts).
bool dial_chars_only(const str& text) {
  for (int i = 0; i < text.length(); ++i) {
    char c = text[i];
    if (!((c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+' || c == '-')) return false;
  }
  return true;
}

// Unlike dial_chars_only, this rejects the empty text and the signs "+", "-", "*" and "#".
bool is_decimal(const str& text) {
  if (text.empty()) return false;
  for (int i = 0; i < text.length(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

str gui_dialing::make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel, bool rewrite) {
  if (text.empty() || text[0] == '<') return text;
  str work = strip_tel && text.starts_with("tel:") ? text.substr(4) : text;
  int index =
      identity < static_cast<unsigned>(kIdentities) ? static_cast<int>(identity) : identities_.current_identity();
  int number = index + 1;
  bool ocs = setting(aid::user_server_type, number) == "ocs";
  if (!ocs) plus = false;
  // With an "ocs" server and plus set, "49301234" becomes "+49301234". A name, or a number that
  // has its plus already, stays as it is.
  if (ocs && plus && !work.starts_with("+") && dial_chars_only(work)) work = str("+") + work;

  if (rewrite && !(ocs && plus)) {
    bool matched = false;
    str domain = setting(aid::user_host, number);
    // The first rule with a non-empty result wins. Unless the server type is "ocs", that result is
    // bracketed and returned below as the final URI, with no host, port or parameters added.
    for (const str& rule : identities_.identities[index].number_rules) {
      str result = regex_substitute(work, rule, domain);
      if (result.empty()) continue;
      work = ocs ? result : str("<") + result + ">";
      matched = true;
      break;
    }
    str context = identities_.identities[index].phone_context.trim(" ");
    // Applies to bare digits alone: "1234" with the context "x" becomes "1234;phone-context=x".
    if (ocs && !work.empty() && !work.starts_with("+") && is_decimal(work) && !context.empty())
      work += str(";phone-context=") + context;
    if (matched && !ocs) return work;
  }

  str display, uri, trailing;
  parse_contact(work, display, uri, trailing, true);
  str result = display.empty() ? str() : quote_string(display) + " ";
  str scheme, user, host, port, params, headers;
  parse_sip_url(uri, scheme, user, host, port, params, headers);
  if (scheme.empty()) scheme = "sip";
  bool number_flag = false;
  str body;
  // A lone host that needs no resolution stays a host. It must be caught before the last branch,
  // which would turn it into a user at the identity's host.
  if (!dns_resolver::needs_resolution(host) && user.empty()) {
    body = str("<") + scheme + ":" + host;
  } else if (scheme == "tel") {
    // A tel URI has no host part, so it is finished here and skips the port and the user=phone
    // parameter added further down. With no number in it, what remains is the display name, if
    // there was one.
    if (user.empty() && host.empty()) return result;
    body = str("<tel:") + (user.empty() ? host : url_escape(user));
    return result + body + (params.empty() ? str(">") : str(";") + params + ">");
  } else if (!user.empty() && !host.empty()) {
    body = str("<") + scheme + ":" + url_escape(user) + "@" + host;
    number_flag = dial_chars_only(user);
  } else if (!user.empty()) {
    body = str("<") + scheme + ":" + url_escape(user);
  } else if (host.empty()) {
    body = str("<") + scheme + ":";
  } else if (!port.empty()) {
    body = str("<") + scheme + ":" + host;
  } else {
    // A plain number or name: it becomes the user part at the identity's
    // host.
    number_flag = dial_chars_only(host);
    str own = identity < static_cast<unsigned>(kIdentities) ? identities_.stored_identity_address(index)
                                                           : identities_.usable_identity_address();
    str own_scheme, own_user, own_host, own_params, own_headers;
    // port is empty in this branch, so it can receive the port of the identity's address, which is
    // then appended to the URI below.
    parse_sip_url(own, own_scheme, own_user, own_host, port, own_params, own_headers);
    if (own_host.empty()) {
      own_host = setting(aid::user_host, number);
      if (log_get_level(LOG_MOD_TOOLS) >= 9)
        log_printf(LOG_DEBUG2, LOG_MOD_TOOLS,
                   "Identity name (%s) does not contain a Host, using user_host-setting (%s) instead to "
                   "create URI\n",
                   own.c_str(), own_host.c_str());
    }
    body = str("<") + scheme + ":" + url_escape(host);
    if (params.empty()) {
      body += str("@") + own_host;
    } else if (params.find('@') < 0) {
      // Ordering the parameters may work the host into them. An "@" found there means that it is
      // in place, and adding it again would give the URI two hosts.
      params = order_telephone_params(params, own_host);
      if (params.find('@') < 0) body += str("@") + own_host;
    }
  }
  if (!port.empty()) body += str(":") + port;
  // Added when the user part consists of dial characters and no user parameter is present, so an
  // explicit one is kept.
  if (number_flag && setting_bool(sid::user_phone) && get_header_param(params, "user", ';').empty())
    params = params.empty() ? str("user=phone") : params + ";user=phone";
  if (!params.empty()) body += str(";") + params;
  if (!headers.empty()) body += str("?") + headers;
  return result + body + ">";
}

str gui_dialing::dial_uri_for_csta(const str& text, int identity_number, bool strip_angle, bool strip_scheme,
                                  bool strip_params) {
  // Callers count identities from 1. A number outside 1 to kIdentities is mapped to kIdentities,
  // which make_dial_uri reads as the current identity.
  unsigned index = identity_number >= 1 && identity_number <= kIdentities ? static_cast<unsigned>(identity_number - 1)
                                                                          : static_cast<unsigned>(kIdentities);
  str uri = make_dial_uri(text, index, false, true, false);
  // The three steps build on each other. From <sip:12@host;x=1> the first leaves sip:12@host;x=1,
  // the second 12@host;x=1 and the third 12@host. Taking the brackets off also drops a display
  // name in front of them.
  if (strip_angle) {
    int lt = uri.find('<');
    int gt = lt >= 0 ? uri.find('>', lt + 1) : -1;
    if (lt >= 0 && gt > lt) uri = uri.substr(lt + 1, gt - lt - 1);
  }
  if (strip_scheme) {
    int lt = uri.find('<');
    int colon = uri.find(':');
    // A colon before "<" belongs to the display name and is no scheme separator, so the text is
    // then left alone. If the brackets are still there, the opening one is kept.
    if (colon > 0 && (lt < 0 || colon > lt)) uri = uri.left(lt + 1) + uri.substr(colon + 1);
  }
  if (strip_params) {
    int gt = uri.find('>');
    int end = gt < 0 ? uri.length() : gt;
    int semi = uri.find(';');
    // Cuts from the first ";" up to the closing bracket, which stays: <sip:12@host;x=1> becomes
    // <sip:12@host>.
    if (semi >= 0 && semi < end) uri = uri.left(semi) + uri.substr(end);
  }
  return uri;
}

// Replaces a one- or two-character text by its speed dial target, in place. "7" reads entry 7, "#"
// 10, "*" 11, "10" entry 12 and "30" entry 32. Two-digit texts below 10 or above 30, such as "05",
// are no speed dials, and an empty entry leaves the text as it was.
void gui_dialing::apply_speed_dial(str& text) {
  if (text.length() < 1 || text.length() > 2) return;
  int index = -1;
  if (text.length() == 1) {
    char c = text[0];
    if (c >= '0' && c <= '9') index = c - '0';
    else if (c == '#') index = 10;
    else if (c == '*') index = 11;
  } else if (is_decimal(text)) {
    int n = text.to_int(0);
    if (n >= 10 && n <= 30) index = n + 2;
  }
  if (index < 0) return;
  str target = setting(aid::speed, index).trim(" ");
  if (!target.empty()) text = target;
}

void gui_dialing::call_attempt(channel_iterator channel, const str& dial_text, const str& local_address,
                              const str& display_name) {
  if (!channel.valid()) return;
  str number = dial_text;
  EmergencyCalls& emergency = services_.emergency;
  // A configured target replaces the number, whereas a number merely recognised as an emergency
  // one is kept. Both mark the channel and the emergency state before the call goes out.
  str target = emergency.target_of(dial_text);
  if (!target.empty()) {
    channel->set_emergency(true);
    emergency.set_call_active(true);
    number = target;
  } else if (emergency.is_emergency_number(dial_text, false)) {
    channel->set_emergency(true);
    emergency.set_call_active(true);
  }
  if (setting_bool(sid::naptr_sip_uri)) {
    number = gui_text::uri_user_or_host(dial_text);
    if (log_get_level(LOG_MOD_GUI) >= 8)
      log_printf(LOG_DEBUG1, LOG_MOD_GUI, "Call attempt: naptr_sip_uri is on. Converting %s to %s\n", dial_text.c_str(),
                 number.c_str());
  }
  apply_speed_dial(number);
  if (setting_bool(sid::support_idna)) {
    str ascii = idn_address_to_ascii(number);
    // An empty conversion result is ignored, so the number survives a name that cannot be
    // converted.
    if (!ascii.empty()) number = ascii;
  }
  channel->remote = number;
  channel->local_address = local_address;
  channel->direction = call_direction::outgoing;
  channel->set_call_state(line_status::calling);
  identities_.select_identity_for_address(local_address);
  // Read after the selection above, so that the identity chosen for local_address counts. The
  // setting counts from 1, and place_call subtracts 1 for make_dial_uri.
  channel->set_identity(setting(sid::outgoing_identity).to_int(0));
  if (channel->identity < 1 || channel->identity > kIdentities) return;
  place_call(dial_text, channel, number, display_name);
  // Follows place_call because that creates the channel's contact and gives it its numbers, which
  // the list entry is made from.
  call_lists_.AddEntry(kCallListDialed, channel->first_contact(), local_address, str(), str());
  // Completion is asked for just while no subscription id is held, so an existing subscription is
  // not doubled.
  if (setting_bool(sid::call_completion) && calls_.marks.cc_subscription_id.empty())
    events.raise(&dialing_events::completion_wanted,
                 make_dial_uri(number, static_cast<unsigned>(kIdentities), false, true, false));
}

void gui_dialing::place_call(const str& dial_text, channel_iterator channel, const str& number,
                            const str& display_name) {
  if (!channel.valid() || (number.empty() && dial_text.empty())) return;
  str dialled;
  int outgoing = setting(sid::outgoing_identity).to_int(0);
  if (outgoing >= 1 && outgoing <= kIdentities) {
    // The stack reads this argument as the call kind: a word it knows, or
    // header lines for the INVITE. A display name is no header line, so
    // only the intercom kind goes there; a name-address keeps its display
    // name in the URI.
    str kind = display_name.empty() && channel->intercom != 0 ? str("icom") : str();
    // Any display name suppresses the channel's own intercom kind, except the word "icom" itself,
    // which requests it.
    if (display_name.equals(str("icom"), false)) kind = "icom";
    str uri = make_dial_uri(number, static_cast<unsigned>(outgoing - 1), channel->is_emergency(), true, true);
    services_.sip.start_outgoing_call(str(channel->id, 0), uri, str(), kind, str(), channel->emergency, false);
    str display, trailing;
    parse_contact(uri, display, dialled, trailing, false);
    // Cuts the parameters behind the host: "sip:12@host;user=phone" is recorded as "sip:12@host".
    // The search starts at "@", so a ";" inside the user part is not taken for the start of the
    // parameters.
    int at = dialled.find('@');
    int semi = at > 0 ? dialled.find(';', at) : -1;
    if (semi > at && at > 0) dialled = dialled.left(semi);
  }
  // A call to the mailbox is recorded as dialled. Both texts are then equal, so the second number
  // below is not added.
  if (!dial_text.empty() && dial_text == setting(aid::user_mailbox, channel->identity)) dialled = dial_text;
  if (channel->contacts.empty()) return;
  ContactManagerRegistry& registry = services_.contacts;
  ContactId& contact = channel->contacts.front();
  // The call has already been sent at this point; a failure here costs just the contact's numbers,
  // not the call.
  if (registry.CreateContact(contact) != 0) return;
  auto add_number = [&](const str& value, int source) {
    ContactDetail d(ContactManagers::Memory, DetailCategory::PhoneNumber, NumberSubCategory::Unqualified);
    d.SetValue(value);
    d.SetSource(source);
    registry.AddDetail(contact, d);
  };
  add_number(!dial_text.empty() ? dial_text : number, SourceIndicator::InputForCall);
  // The URI is added as a second number when it differs from the input and has a user before its
  // "@".
  if (!dialled.empty() && dialled != dial_text && dialled.find('@') > 0)
    add_number(dialled, SourceIndicator::OriginallyCalled);
}

void gui_dialing::on_ethernet_replug(bool link_up) {
  if (!setting_bool(sid::ethernet_detect)) return;
  if (!link_up) {
    link_was_down_ = true;
    // Repeated reports of a lost link raise the message once, because ethernet_connected is 0
    // after the first.
    if (ethernet_connected != 0) {
      ethernet_connected = 0;
      // The handler returns the message's id through this variable. If it stays -1, there is no
      // message to close when the link returns.
      int id = -1;
      events.raise(&dialing_events::show_message, settings_.text(1144), settings_.text(297), id);
      link_down_message_id_ = id;
    }
    return;
  }
  // A link-up report without an earlier loss, such as the first one after start, triggers neither
  // reboot nor registration.
  if (!link_was_down_) return;
  str replug = setting(sid::ethernet_replug);
  if (replug == "reboot") {
    services_.host.request_reboot(true, false);
    return;
  }
  if (replug == "reregister")
    services_.sip.register_identities(str(), true, setting(sid::retry_after_failed_register).contains(","));
  if (link_down_message_id_ != -1) {
    events.raise(&dialing_events::close_message, link_down_message_id_);
    link_down_message_id_ = -1;
  }
  ethernet_connected = 1;
}
