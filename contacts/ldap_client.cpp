/*
 * Runs an LDAP directory session as a state machine driven by incoming bytes. open connects and
 * starts a bind, through StartTLS first when TLS is wanted; a search asked for before the bind is
 * answered waits and is sent from on_bind_response. on_data cuts the stream into messages, and
 * handle_message passes on only those answering the latest request. Entries reach the callback one
 * by one, and an empty LdapEntry marks the end.
 */
#include "contacts/ldap_client.h"

#include "contacts/ldap_ber.h"
#include "core/log.h"
#include "settings/settings.h"

// The arguments are evaluated only when the level is enabled, and the do-while makes the macro a
// single statement, usable in an unbraced if and else.
#define LDAP_LOG(level, ...)                                                         \
  do {                                                                               \
    if (log_get_level(LOG_MOD_LDAP) >= (level)) log_printf((level), LOG_MOD_LDAP, __VA_ARGS__); \
  } while (0)

namespace {

unsigned char octet(const str& s, int i) { return i >= 0 && i < s.length() ? static_cast<unsigned char>(s.data()[i]) : 0; }

// Splits the element at the start of `s`: its tag, content and whole size.
// False when it is cut short or its length is not of the definite form.
bool element_at(const str& s, unsigned char& tag, str& content, int& size) {
  if (s.length() < 2) return false;
  const unsigned char second = octet(s, 1);
  // Refuses the indefinite form, lengths of more than four octets, and first octets with any of
  // the bits 0x70 set.
  if ((second & 0x80) != 0 && ((second & 0x0f) < 1 || (second & 0x0f) > 4 || (second & 0x70) != 0)) return false;
  const int n = ber_length_octets(s);
  const unsigned len = ber_content_length(s);
  // Compared as unsigned, so a huge announced length fails here instead of turning negative in the
  // casts below.
  if (s.length() < 1 + n || len > static_cast<unsigned>(s.length() - 1 - n)) return false;
  tag = octet(s, 0);
  content = s.substr(1 + n, static_cast<int>(len));
  size = 1 + n + static_cast<int>(len);
  return true;
}

bool listed(const str& type, const str& setting) {
  for (const str& name : ldap_attribute_names(setting))
    if (name == type) return true;
  return false;
}

}  // namespace

ldap::ldap(settings& store) : store_(store) { reset(); }

str ldap::setting(int id) const { return store_.get_value(id); }

str ldap::international(const str& text) const {
  // With country "+49" and area "30", "004989" becomes "+4989", "089" becomes "+4989" and "123"
  // becomes "+4930123". A missing country or area setting leaves the text as typed where it would
  // be needed.
  if (text.left(2) == "00") return str("+") + text.substr(2);
  if (text.left(1) == "+") return text;
  const str country = setting(sid::country_code);
  if (text.left(1) == "0") return country.empty() ? text : country + text.substr(1);
  const str area = setting(sid::area_code);
  return country.empty() || area.empty() ? text : country + area + text;
}

ldap::~ldap() = default;

void ldap::reset() {
  result_count = 0;
  bound = false;
  search_pending = false;
  bind_pending = false;
  next_message_id = 0;
  search_active = false;
  starttls_pending = false;
}

void ldap::set_callback(LdapEntryCallback cb, void* data) {
  callback = cb;
  callback_data = data;
}

bool ldap::open(const str& address, bool tls) {
  const str user = setting(sid::ldap_username);
  const str password = setting(sid::ldap_password);
  if (bound && address == last_address && user == last_user && password.equals(last_password, true) &&
      tls == last_tls)
    return true;
  // An empty address or one with a line break is refused before connect is tried.
  if (address.empty() || address.find('\n') >= 0 || address.find('\r') >= 0 || connect(address) == 0) {
    LDAP_LOG(3, "Could not connect to %s\n", address.c_str());
    return false;
  }
  // Remembering these before the bind is answered is harmless, because reuse above also requires
  // bound.
  last_address = address;
  last_user = user;
  last_password = password;
  last_tls = tls;
  if (tls != tls_wanted) bind_pending = false;  // a bind of the other kind is no answer to this one
  tls_wanted = tls;
  bind(user, password);
  return true;
}

void ldap::bind(const str& name, const str& password) {
  if (bind_pending) return;
  // Numbering restarts with each bind: StartTLS takes 1 and the bind after it 2, or a plain bind
  // takes 1.
  next_message_id = 1;
  bound = false;
  bind_pending = true;
  if (tls_wanted && !is_tls()) {
    // Name and password are held back until TLS runs, so they do not cross the connection in clear
    // text.
    bind_name = name;
    bind_password = password;
    starttls_pending = true;
    send(ldap_starttls_request(static_cast<unsigned>(next_message_id++)));
    return;
  }
  send(ldap_bind_request(static_cast<unsigned>(next_message_id++), name, password));
}

void ldap::unbind() {
  send(ldap_unbind_request(static_cast<unsigned>(next_message_id)));
  bind_pending = false;
  bound = false;
  next_message_id = 0;
}

void ldap::close() {
  if (bound) unbind();
  reset();
  // While closing is set, on_closed returns at once, so a deliberate disconnect is not handled as
  // a lost connection.
  closing = true;
  disconnect(false);
  closing = false;
}

void ldap::connection_replaced() {
  // The search flags are left alone, so a search that is still waiting goes out after the next
  // bind.
  bound = false;
  bind_pending = false;
  starttls_pending = false;
  next_message_id = 0;
  bind_password = str();
}

void ldap::end_waiting_search() {
  if (!search_pending) return;
  // Cleared before the report, because the callback may start a new search that sets it again.
  search_pending = false;
  report(LdapEntry());
}

void ldap::abandon_search(const str& why) {
  if (!search_pending) return;
  LDAP_LOG(3, "%s\n", why.c_str());
  end_waiting_search();
}

void ldap::on_closed() {
  if (closing) return;
  // Read before reset clears it; resetting first also means the callback finds the client ready
  // for a new search.
  const bool reporting = search_active;
  reset();
  last_address = str();
  // A search cut off by the lost connection ends now instead of never.
  if (reporting) {
    LDAP_LOG(5, "Connection lost during a search\n");
    report(LdapEntry());
  }
}

void ldap::search(const str& text, bool e164, bool predict_, int kind) {
  predict = predict_;
  retry_text = text;
  match_kind = kind;
  search_text = e164 && ldap_is_number(text) ? international(text) : text;
  // The typed text is kept for a second try only when the number was rewritten: "030123" searched
  // as "+4930123" leaves "030123" here.
  if (retry_text == search_text) retry_text = str();
  result_count = 0;
  receive_buffer = str();
  search_active = true;
  if (bound) send_search(search_text);
  else search_pending = true;
}

void ldap::send_search(const str& text) {
  search_pending = false;
  const str templ = ldap_is_number(text) ? setting(sid::ldap_number_filter) : setting(sid::ldap_search_filter);
  if (templ.empty() || text.empty()) {
    search_active = false;
    return;
  }
  result_count = 0;
  const unsigned id = static_cast<unsigned>(next_message_id++);
  str filter;
  if (parse_bool(setting(sid::ldap_predict_text), true) && predict) {
    str alternatives;
    for (const str& w : t9_expand(text)) alternatives += ldap_encode_filter(templ, w, match_kind);
    // The typed text joins the expanded words, so digits without letters still give an
    // alternative; "ad" yields nine words and itself, ten alternatives under one OR.
    alternatives += ldap_encode_filter(templ, text, match_kind);
    filter = ber_element(0xa1, alternatives);
  } else {
    filter = ldap_encode_filter(templ, text, match_kind);
  }
  if (filter.empty()) {
    LDAP_LOG(5, "Bad LDAP filter\n");
    search_active = false;
    return;
  }
  // The same two settings later decide in parse_values whether a returned attribute is a name or a
  // number.
  list<str> attrs = ldap_attribute_names(setting(sid::ldap_name_attributes));
  for (const str& a : ldap_attribute_names(setting(sid::ldap_number_attributes))) attrs.push_back(a);
  send(ldap_search_request(id, setting(sid::ldap_base), setting(sid::ldap_max_hits), filter, attrs));
}

void ldap::report(const LdapEntry& entry) {
  // Cleared ahead of the callback, so a search started from inside it stays active.
  if (entry.is_end()) search_active = false;
  if (callback != nullptr) callback(entry, callback_data);
}

void ldap::on_data(const str& bytes) {
  // A message may arrive in pieces and several may arrive together, so bytes are collected and
  // only whole messages are taken off.
  receive_buffer += bytes;
  while (receive_buffer.length() >= 2) {
    if (octet(receive_buffer, 0) != 0x30) {
      unbind();
      return;
    }
    if (octet(receive_buffer, 1) == 0x00) {  // an empty message: dropped
      receive_buffer = receive_buffer.substr(2);
      continue;
    }
    unsigned char tag = 0;
    str content;
    int size = 0;
    if (!element_at(receive_buffer, tag, content, size)) {
      const unsigned char second = octet(receive_buffer, 1);
      const bool definite = (second & 0x80) == 0 || ((second & 0x0f) >= 1 && (second & 0x0f) <= 4 && (second & 0x70) == 0);
      if (!definite) {  // a length form no server sends: give up on the stream
        receive_buffer = str();
        unbind();
      }
      return;  // else wait for the rest
    }
    // Removed before handling, since a handler may empty the buffer or start another search.
    receive_buffer = receive_buffer.substr(size);
    bool stop = false;
    handle_message(content, stop);
    if (stop) return;
  }
}

void ldap::handle_message(const str& content, bool& stop) {
  unsigned char tag = 0;
  str id_octets, op;
  int size = 0;
  if (!element_at(content, tag, id_octets, size) || tag != 0x02 || id_octets.length() < 1 || id_octets.length() > 4)
    return;
  unsigned id = 0;
  for (int i = 0; i < id_octets.length(); ++i) id = id << 8 | octet(id_octets, i);
  // next_message_id is already one past the latest request. After a bind with 1 and a search with
  // 2 it is 3, so only answers numbered 2 pass and a late 1 is dropped.
  if (id != static_cast<unsigned>(next_message_id - 1)) return;  // of an earlier request
  const str rest = content.substr(size);
  int op_size = 0;
  if (!element_at(rest, tag, op, op_size)) return;
  // The low four bits tell the answers apart: 0x61 bind, 0x64 search entry, 0x65 search done, 0x78
  // extended response.
  switch (tag & 0x0f) {
    case 1:
      on_bind_response(op);
      receive_buffer = str();
      stop = true;
      return;
    case 4: {
      LdapEntry entry = parse_entry(op);
      // An entry without a usable attribute looks like the end marker, and reporting it would end
      // the search early.
      if (entry.is_end()) return;
      ++result_count;
      report(entry);
      return;
    }
    case 5:
      // Bytes after the final result are dropped first, because on_search_done may already start
      // the next search.
      receive_buffer = str();
      on_search_done();
      stop = true;
      return;
    case 8:
      if (starttls_pending) {
        on_starttls_response(op);
        receive_buffer = str();
        stop = true;
      }
      return;
    default:
      return;
  }
}

void ldap::on_bind_response(const str& op) {
  // The answer opens with the result code as 0a 01 and the code itself, so offset 2 holds it; 0 is
  // success.
  if (octet(op, 0) != 0x0a || octet(op, 2) != 0) {
    LDAP_LOG(3, "LDAP bind failed (%d)\n", static_cast<int>(octet(op, 2)));
    // The next open binds again, with the settings as they are then.
    bind_pending = false;
    end_waiting_search();
    return;
  }
  bound = true;
  bind_pending = false;
  if (search_pending) send_search(search_text);
}

void ldap::on_starttls_response(const str& op) {
  starttls_pending = false;
  const bool agreed = octet(op, 0) == 0x0a && octet(op, 2) == 0;
  // start_tls is tried only after the server agreed; in either failure bound stays false and a
  // waiting search is ended.
  if (!agreed || !start_tls()) {
    if (agreed) LDAP_LOG(3, "LDAP: could not start TLS: no bind\n");
    else LDAP_LOG(3, "LDAP server refused StartTLS (%d): no bind\n", static_cast<int>(octet(op, 2)));
    bind_password = str();
    bind_pending = false;
    end_waiting_search();
    if (agreed) {  // the server now waits for a TLS handshake that will not come
      closing = true;
      disconnect(false);
      closing = false;
      // on_closed ignored this disconnect, so the bind state is cleared here.
      connection_replaced();
    }
    return;
  }
  send(ldap_bind_request(static_cast<unsigned>(next_message_id++), bind_name, bind_password));
  bind_password = str();
}

void ldap::on_search_done() {
  if (result_count == 0 && !retry_text.empty()) {
    const str text = retry_text;
    retry_text = str();
    // At most one retry happens: with e164 false the text is not rewritten, so search clears
    // retry_text again. The retry uses prediction and matches the start of the value.
    search(text, false, true, 2);
    return;
  }
  report(LdapEntry());
  retry_text = str();
}

LdapEntry ldap::parse_entry(const str& content) {
  LdapEntry entry;
  unsigned char tag = 0;
  str part;
  int size = 0;
  if (!element_at(content, tag, part, size)) return entry;  // objectName
  str attributes;
  if (!element_at(content.substr(size), tag, attributes, size) || tag != 0x30) return entry;
  while (!attributes.empty()) {
    str attribute;
    // A damaged attribute ends the loop, but what was read before it stays in the entry.
    if (!element_at(attributes, tag, attribute, size)) break;
    attributes = attributes.substr(size);
    str type;
    while (!attribute.empty()) {
      int n = 0;
      str inner;
      if (!element_at(attribute, tag, inner, n)) break;
      if (tag == 0x04) {
        type = inner;
      } else if (tag == 0x31) {
        // Takes the text from the set's own tag on and returns the octets used, so the loop can
        // step past it.
        n = parse_values(entry, type, attribute);
      } else {
        break;
      }
      attribute = attribute.substr(n);
    }
  }
  return entry;
}

int ldap::parse_values(LdapEntry& entry, const str& type, const str& set) {
  unsigned char tag = 0;
  str values;
  int size = 0;
  // Claiming the whole remainder makes the caller's loop end on a set that cannot be read.
  if (!element_at(set, tag, values, size)) return set.length();
  const bool number = listed(type, setting(sid::ldap_number_attributes));
  str joined;
  while (!values.empty()) {
    str value;
    int n = 0;
    if (!element_at(values, tag, value, n)) break;
    values = values.substr(n);
    if (tag != 0x04) continue;
    if (number) {
      // Several numbers of one attribute share an item, as in "mobile=123;456".
      if (!joined.empty()) joined += ";";
      joined += ldap_clean_number(value.trim(str(" \t\r\n")));
    } else {
      joined += value;
    }
  }
  const str item = type + "=" + joined;
  // A type in both settings is filed as a name only, and one in neither is dropped.
  if (listed(type, setting(sid::ldap_name_attributes))) entry.names.push_back(item);
  else if (number) entry.numbers.push_back(item);
  return size;
}
