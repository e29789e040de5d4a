// A SIP message's header look-ups and edits, its key text, and the marks
// by which a retransmission is told from a new transaction.

#include "sip/message/sip_message.h"

#include "core/log.h"
#include "core/sip_text.h"
#include "sip/base/sip_tools.h"

namespace {
// The line breaks are in the set along with blank and tab, so a value that was folded over lines
// still compares by its bare text.
const str kTrimSet(" \t\r\n");
}  // namespace

// Returns the first match in list order, whichever of the two names it has. A missing header and
// one with an empty value both give an empty string. An empty `alt` is skipped, so it can't match
// a header whose name is empty.
str sip_message::get_header(const str& name, const str& alt) const {
  for (const name_value& h : headers)
    if (h.name == name || (!alt.empty() && h.name == alt)) return h.value;
  return str();
}

list<str> sip_message::get_header_values(const str& name, const str& alt, char sep) const {
  list<str> out;
  for (const name_value& h : headers) {
    if (!(h.name == name || (!alt.empty() && h.name == alt))) continue;
    // A zero separator asks for whole values, one entry for each matching header.
    if (sep == 0) {
      out.push_back(h.value);
      continue;
    }
    // Fields at the separator, taken up to the first empty one.
    const str& v = h.value;
    int start = 0;
    // The loop runs one step past the end so that the last field is taken too. With ',' the value
    // "a,b,,c" gives "a" and "b": at the second comma in a row the field is empty and reading of
    // this header stops, though later headers are still read. Fields aren't trimmed.
    for (int i = 0; i <= v.length(); ++i) {
      if (i < v.length() && v[i] != sep) continue;
      if (i == start) break;
      out.push_back(v.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

list<name_value> sip_message::get_headers(const str& name, const str& alt) const {
  list<name_value> out;
  for (const name_value& h : headers)
    if (h.name == name || (!alt.empty() && h.name == alt)) out.push_back(h);
  return out;
}

void sip_message::remove_header(const str& name, const str& alt) {
  for (auto it = headers.begin(); it.valid();) {
    // erase gives the iterator after the removed entry, so the loop steps on only when nothing was
    // erased.
    if (it->name == name || (!alt.empty() && it->name == alt)) it = headers.erase(it);
    else ++it;
  }
}

// Removes every match under either name before appending, so one entry remains, stored under
// `name` and moved to the end of the list.
void sip_message::set_header(const str& name, const str& alt, const str& value) {
  remove_header(name, alt);
  headers.push_back(name_value(name, value));
}

void sip_message::add_header(const str& name, const str&, const str& value) {
  headers.push_back(name_value(name, value));
}

void sip_message::add_header_values(const str& name, const list<str>& values) {
  for (const str& v : values) headers.push_back(name_value(name, v));
}

// An empty list of values just removes the header.
void sip_message::set_header_values(const str& name, const str& alt, const list<str>& values) {
  remove_header(name, alt);
  add_header_values(name, values);
}

bool sip_message::has_content_type(const str& type) const {
  // Parameters are cut off before comparing, so "application/sdp;charset=x" matches the type
  // "application/sdp".
  return content_type.field(0, ';').trim(kTrimSet) == type;
}

int sip_message::get_retry_after() const {
  static const str kRetryAfter("Retry-After"), kMinExpires("Min-Expires");
  for (const str* name : {&kRetryAfter, &kMinExpires}) {
    str v = get_header(*name, str());
    // Parameters and further words are dropped before the number test: "120;duration=60" gives
    // 120. A Retry-After that is absent or no number lets Min-Expires be tried.
    int semi = v.find(';', 0);
    if (semi >= 0) v = v.substr(0, semi);
    str word = v.field(0, ' ');
    if (word.is_number()) return word.to_int(0);
  }
  return -1;
}

// Joins the parts into one string of bracketed fields, "<a><b><n>...". A `detail` above 2 adds the
// To URI and both asserted URIs, and a response adds its status, so keys can be compared only when
// built with the same `detail`.
str sip_message::key_text(const str& a, const str& b, int n, int detail) const {
  list<str> parts;
  parts.push_back(a);
  parts.push_back(b);
  parts.push_back(str(n, 0));
  parts.push_back(call_id);
  parts.push_back(cseq_number);
  parts.push_back(cseq_method);
  parts.push_back(from.uri);
  parts.push_back(from.tag);
  if (detail > 2) parts.push_back(to.uri);
  parts.push_back(to.tag);
  if (detail > 2) {
    parts.push_back(asserted_sip.uri);
    parts.push_back(asserted_tel.uri);
  }
  parts.push_back(expires);
  if (!is_request) parts.push_back(str(status, 0));
  str out("<");
  out.append(str::join(parts, str("><")));
  out.append('>');
  return out;
}

// Goes through a temporary mark, so a whole message and a kept mark are matched by one and the
// same rule.
bool sip_message::same_transaction(const sip_message& o) const { return transaction_mark(*this).same_transaction(o); }

transaction_mark::transaction_mark(const sip_message& m)
    : is_request(m.is_request),
      status(m.status),
      method(m.method),
      request_uri(m.request_uri),
      call_id(m.call_id),
      from_tag(m.from.tag),
      to_tag(m.to.tag),
      cseq_number(m.cseq_number),
      cseq_method(m.cseq_method),
      rseq(m.rseq),
      via_count(m.via.count()),
      route_count(m.route.count()),
      source(m.source) {
  // Without a Via, top_via stays empty; via_count tells that case apart.
  if (!m.via.empty()) top_via = m.via.front();
  if (!is_request) {
    body = m.body;
    text = m.text;
  }
}

bool transaction_mark::same_transaction(const sip_message& o) const {
  if (is_request != o.is_request) return false;
  if (is_request) {
    if (!(request_uri == o.request_uri && route_count == o.route.count() && call_id == o.call_id &&
          from_tag == o.from.tag && to_tag == o.to.tag && cseq_number == o.cseq_number &&
          cseq_method == o.cseq_method && method == o.method && via_count == o.via.count()))
      return false;
    // The counts were found equal above, so `o` has a top Via whenever this one does. The body
    // takes no part in matching requests.
    return via_count == 0 || top_via == o.via.front();
  }
  if (!(status == o.status && call_id == o.call_id && cseq_number == o.cseq_number &&
        cseq_method == o.cseq_method && via_count == o.via.count()))
    return false;
  if (via_count == 0) {
    SIP_LOG(2, "Message without via!\n");
    return false;
  }
  // Takes the branch from the parameters after the first ';' of a Via. A Via without parameters
  // gives an empty branch, which equals another empty one.
  auto branch_of = [](const str& v) {
    int semi = v.find(';', 0);
    return semi < 0 ? str() : get_header_param(v.substr(semi + 1), str("branch"), ';');
  };
  if (!(branch_of(top_via) == branch_of(o.via.front()) && from_tag == o.from.tag && to_tag == o.to.tag &&
        body == o.body && text == o.text))
    return false;
  // RSeq counts only when the marked response has one.
  return rseq.empty() || rseq == o.rseq;
}
