#include "sip/message/sip_message.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/heap.h"
#include "core/log.h"
#include "core/message.h"
#include "sip/base/sip_tools.h"

namespace sip_names {
const str INVITE("INVITE"), ACK("ACK"), CANCEL("CANCEL"), BYE("BYE"), REFER("REFER"),
    OPTIONS("OPTIONS"), INFO("INFO"), NOTIFY("NOTIFY"), SUBSCRIBE("SUBSCRIBE"), PUBLISH("PUBLISH"),
    PRACK("PRACK"), MESSAGE("MESSAGE"), REGISTER("REGISTER"), DISCOVER("DISCOVER"),
    SERVICE("SERVICE"), UPDATE("UPDATE");
const str P_PREFERRED_IDENTITY("P-Preferred-Identity"), PRIVACY("Privacy"), ID("id");
}  // namespace sip_names

namespace {

const str kTrimSet(" \t\r\n");

// Appends the bytes of a text (into the buffer out already has, where
// str::append would share an empty out's buffer with the text).
const str kSipVersion("SIP/2.0");
const str kBlankTab(" \t");

enum header_kind {
  kOther,
  kFrom,
  kTo,
  kCallId,
  kCSeq,
  kMaxForwards,
  kContentType,
  kContentLength,
  kContact,
  kVia,
  kRSeq,
  kExpires,
  kRoute,
  kRecordRoute,
  kAssertedIdentity,
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A header name against a known one, ASCII case ignored; the length
// decides first.
template <int N>
bool is_name(const char* d, int n, const char (&known)[N]) {
  if (n != N - 1) return false;
  for (int i = 0; i < n; ++i)
    if (lower(d[i]) != lower(known[i])) return false;
  return true;
}

header_kind kind_of(const str& name) {
  const int n = name.length();
  if (n == 0) return kOther;
  const char* d = name.data();
  char c = lower(d[0]);
  if (n == 1) {
    switch (c) {
      case 'f': return kFrom;
      case 't': return kTo;
      case 'i': return kCallId;
      case 'c': return kContentType;
      case 'l': return kContentLength;
      case 'm': return kContact;
      case 'v': return kVia;
      default: return kOther;
    }
  }
  switch (c) {
    case 'f': return is_name(d, n, "From") ? kFrom : kOther;
    case 't': return is_name(d, n, "To") ? kTo : kOther;
    case 'v': return is_name(d, n, "Via") ? kVia : kOther;
    case 'm': return is_name(d, n, "Max-Forwards") ? kMaxForwards : kOther;
    case 'e': return is_name(d, n, "Expires") ? kExpires : kOther;
    case 'p': return is_name(d, n, "P-Asserted-Identity") ? kAssertedIdentity : kOther;
    case 'r':
      if (n == 4) return is_name(d, n, "RSeq") ? kRSeq : kOther;
      if (n == 5) return is_name(d, n, "Route") ? kRoute : kOther;
      return is_name(d, n, "Record-Route") ? kRecordRoute : kOther;
    case 'c':
      switch (n) {
        case 4: return is_name(d, n, "CSeq") ? kCSeq : kOther;
        case 7: return is_name(d, n, "Call-ID") ? kCallId : (is_name(d, n, "Contact") ? kContact : kOther);
        case 12: return is_name(d, n, "Content-Type") ? kContentType : kOther;
        case 14: return is_name(d, n, "Content-Length") ? kContentLength : kOther;
        default: return kOther;
      }
    default:
      return kOther;
  }
}

// One to nine decimal digits, nothing else.
bool plain_decimal(const str& text) {
  int value = 0;
  return text.plain_digits(value);
}

// A number that does not fit 32 bits unsigned.
bool number_overflows(const str& text) {
  if (plain_decimal(text)) return false;
  str t = text.trim(kTrimSet);
  return t.is_number() && (t[0] == '-' || t.overflows());
}

// Splits one header line into name and value.
void split_header_line(const str& line, str& name, str& value) {
  const char* d = line.data();
  const int n = line.length();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const char* colon_at = n > 0 ? static_cast<const char*>(std::memchr(d, ':', static_cast<size_t>(n))) : nullptr;
  const int colon = colon_at != nullptr ? static_cast<int>(colon_at - d) : n;
  int nb = 0, ne = colon;
  while (nb < ne && blank(d[nb])) ++nb;
  while (ne > nb && blank(d[ne - 1])) --ne;
  name = line.substr(nb, ne - nb);
  if (colon_at == nullptr) {
    value = str();
    return;
  }
  int vb = colon, ve = n;
  while (vb < ve && d[vb] == ':') ++vb;
  while (vb < ve && blank(d[vb])) ++vb;
  while (ve > vb && blank(d[ve - 1])) --ve;
  value = line.substr(vb, ve - vb);
  // A folded line (RFC 3261 7.3.1): each line break with the white space
  // around it counts as one blank, so that no value holds CR or LF.
  const size_t span = static_cast<size_t>(ve - vb);
  const bool line_break = span > 0 && (std::memchr(d + vb, '\r', span) != nullptr ||
                                       std::memchr(d + vb, '\n', span) != nullptr);
  if (!line_break) return;
  str unfolded;
  bool gap = false;
  for (int k = 0; k < value.length(); ++k) {
    char c = value[k];
    if (c == '\r' || c == '\n' || ((c == ' ' || c == '\t') && gap)) {
      gap = gap || c == '\r' || c == '\n';
      continue;
    }
    if (gap) {
      while (unfolded.length() > 0 && (unfolded[unfolded.length() - 1] == ' ' || unfolded[unfolded.length() - 1] == '\t'))
        unfolded = unfolded.left(unfolded.length() - 1);
      unfolded.append(' ');
      gap = false;
    }
    unfolded.append(c);
  }
  value = unfolded;
}

// A line as str::pop_line cuts it, found with its first colon in one pass:
// its end (the first CR or LF), where the line after it starts, whether its
// line end is CR LF and whether that next line is a continuation of it.
struct line_cut {
  int end = 0;
  int next = 0;
  int colon = -1;
  bool crlf = false;
  bool continued = false;
};

line_cut cut_line(const char* d, int n, int at) {
  line_cut c;
  c.end = first_line_end(d, n, at, c.colon);
  if (c.end >= n) {
    c.next = n;
    return c;
  }
  const char x = d[c.end];
  int eol = 1;
  if (c.end + 1 < n && ((x == '\r' && d[c.end + 1] == '\n') || (x == '\n' && d[c.end + 1] == '\r'))) eol = 2;
  c.crlf = eol == 2 && x == '\r';
  c.next = c.end + eol;
  c.continued = c.next < n && (d[c.next] == ' ' || d[c.next] == '\t');
  return c;
}

// split_header_line of a line [at, c.end) of text that holds no CR or LF.
void split_cut_line(const str& text, int at, const line_cut& c, str& name, str& value) {
  const char* d = text.data();
  auto blank = [](char b) { return b == ' ' || b == '\t'; };
  int nb = at, ne = c.colon >= 0 ? c.colon : c.end;
  while (nb < ne && blank(d[nb])) ++nb;
  while (ne > nb && blank(d[ne - 1])) --ne;
  name = text.substr(nb, ne - nb);
  if (c.colon < 0) {
    value = str();
    return;
  }
  int vb = c.colon, ve = c.end;
  while (vb < ve && d[vb] == ':') ++vb;
  while (vb < ve && blank(d[vb])) ++vb;
  while (ve > vb && blank(d[ve - 1])) --ve;
  value = text.substr(vb, ve - vb);
}

// The first three fields at blanks, as line.field(0..2, ' ') gives them, in
// one pass.
bool first_blank_words(const str& line, str& w1, str& w2, str& w3) {
  const char* d = line.data();
  const int n = line.length();
  str* words[3] = {&w1, &w2, &w3};
  int i = 0;
  for (str* w : words) {
    while (i < n && d[i] == ' ') ++i;
    if (i >= n) {
      *w = str();
      continue;
    }
    const char* blank = static_cast<const char*>(std::memchr(d + i, ' ', static_cast<size_t>(n - i)));
    const int j = blank != nullptr ? static_cast<int>(blank - d) : n;
    *w = line.substr(i, j - i);
    i = j;
  }
  return !w1.empty();
}

// A URI that can stand between angle brackets and read back the same.
bool uri_writable(const str& uri) {
  constexpr uint64_t kUnwritable = (1ULL << '<') | (1ULL << '>') | (1ULL << ' ') | (1ULL << '\t');
  const char* d = uri.data();
  const int n = uri.length();
  for (int i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(d[i]);
    if (c < 64 && ((kUnwritable >> c) & 1) != 0) return false;
  }
  return true;
}

// A header name (or any literal) as its bytes, without measuring it again.
struct literal {
  const char* text;
  int length;
  template <int N>
  constexpr literal(const char (&t)[N]) : text(t), length(N - 1) {}
};

literal pick(bool compact, literal short_form, literal long_form) { return compact ? short_form : long_form; }

// Not inlined: inlined into serialize with `pick`'s two literals, an
// optimised g++ build warns of a read past the shorter one.
[[gnu::noinline]] void append_literal(str& out, literal l) { out.append(l.text, l.length); }

void append_line(str& out, literal name, const str& value) {
  append_literal(out, name);
  out.append(value);
  out.append("\r\n", 2);
}

void append_name_addr_line(str& out, literal name, const from_to_spec& value, display_name_coding names) {
  append_literal(out, name);
  value.append_to(out, names);
  out.append("\r\n", 2);
}

// A call's requests repeat their From and To (an INVITE's come again in
// its CANCEL and ACK), so the last ones parsed are kept, each parsed from
// its own copy of the text; the same bytes again are copied from there.
struct kept_name_addr {
  str key;
  from_to_spec parsed;
  unsigned used = 0;  // when last taken; the least recent one is replaced
  int tag_base = -1;  // see tag_base()
};

bool tag_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// A key read as "<uri>" alone: one angle pair closing at its end, and a
// display name, if any, quoted plainly before it.
bool plain_angle_form(const str& key) {
  const char* d = key.data();
  const int n = key.length();
  if (n < 2 || d[n - 1] != '>') return false;
  int lt = -1, gt = -1, quotes = 0, last_quote = -1;
  for (int i = 0; i < n; ++i) {
    const char c = d[i];
    if (c == '\\') return false;
    if (c == '"') {
      if (++quotes > 2) return false;
      last_quote = i;
    } else if (c == '<') {
      if (lt >= 0) return false;
      lt = i;
    } else if (c == '>') {
      if (gt >= 0) return false;
      gt = i;
    }
  }
  if (quotes == 0) return lt >= 0;
  if (quotes != 2 || d[0] != '"' || last_quote > lt) return false;
  for (int i = last_quote + 1; i < lt; ++i)
    if (d[i] != ' ' && d[i] != '\t') return false;
  return true;
}

bool plain_tag(const char* d, int n) {
  for (int i = 0; i < n; ++i)
    if (!tag_byte(d[i])) return false;
  return true;
}

// The length of a kept key's part that takes a tag: all of it in angle form
// without a tag, or the part before ";tag=" and a plain tag at its end; -1
// when the key has other parameters or is not in angle form.
int tag_base(const str& key, const from_to_spec& parsed) {
  static const char kTag[] = ";tag=";
  if (!parsed.params.empty() || parsed.uri.empty()) return -1;
  int base = key.length();
  const int own_tag = parsed.tag.length();
  if (own_tag > 0) {
    base -= 5 + own_tag;
    if (base < 0 || std::memcmp(key.data() + base, kTag, 5) != 0 ||
        std::memcmp(key.data() + base + 5, parsed.tag.data(), static_cast<size_t>(own_tag)) != 0 ||
        !plain_tag(parsed.tag.data(), own_tag))
      return -1;
  }
  return plain_angle_form(own_tag > 0 ? key.left(base) : key) ? base : -1;
}

// The value as a kept key's tag base with ";tag=" and a plain tag after it
// (the To of an ACK: the INVITE's with the tag of the answer; a caller's
// next From: the last one with a new tag): the key's parse with that tag.
bool take_tagged(const kept_name_addr& k, const str& value, from_to_spec& out) {
  static const char kTag[] = ";tag=";
  const int kn = k.tag_base;
  const int n = value.length();
  if (kn < 0 || n <= kn + 5) return false;
  const char* d = value.data();
  if (std::memcmp(d, k.key.data(), static_cast<size_t>(kn)) != 0 || std::memcmp(d + kn, kTag, 5) != 0) return false;
  if (!plain_tag(d + kn + 5, n - kn - 5)) return false;
  out = k.parsed;
  out.text = value;
  out.tag = value.substr(kn + 5);
  return true;
}

void take_name_addr(from_to_spec& out, const str& value) {
  constexpr int kKept = 4;
  static kept_name_addr kept[kKept];
  static unsigned clock = 0;
  ++clock;
  for (kept_name_addr& k : kept)
    if (!k.key.empty() && k.key.equals(value, true)) {
      k.used = clock;
      out = k.parsed;
      return;
    }
  for (kept_name_addr& k : kept)
    if (!k.key.empty() && take_tagged(k, value, out)) {
      k.used = clock;
      return;
    }
  kept_name_addr* slot = &kept[0];
  for (kept_name_addr& k : kept)
    if (k.used < slot->used) slot = &k;
  {
    heap_scope lives_on;  // kept beyond any burst
    slot->key = str(value.data(), value.length());
    slot->parsed = slot->key;
  }
  out = slot->parsed;
  if (out.uri.empty()) {
    slot->key = str();  // malformed: not kept
    slot->used = 0;
    slot->tag_base = -1;
  } else {
    slot->used = clock;
    slot->tag_base = tag_base(slot->key, slot->parsed);
  }
}

// A value without a comma as append_name_addrs takes it (one piece), from
// the kept parses: a peer's Contact is the same in each of its requests.
void append_kept_name_addr(list<from_to_spec>& out, const str& value) {
  const str piece = value.trim(kTrimSet);
  if (piece.empty()) return;
  from_to_spec name_addr;
  take_name_addr(name_addr, piece);
  if (!name_addr.uri.empty() && uri_writable(name_addr.uri)) out.push_back(std::move(name_addr));
}

// A message parsed from a packet is malformed without From URI, To URI,
// CSeq number or Call-ID, with a broken name-address, or with a request
// line short of its three words.
bool malformed_parse(const sip_message& m) {
  if (m.from.uri.empty() || m.to.uri.empty() || m.cseq_number.empty() || m.call_id.empty()) return true;
  // An angle bracket or white space inside the URI: the name-address is
  // broken.
  for (const from_to_spec* f : {&m.from, &m.to})
    if (!uri_writable(f->uri)) return true;
  // A request line needs its three words ("INVITE  SIP/2.0" has no URI,
  // nor has a URI of tabs only).
  return m.is_request && (m.request_uri.trim(kTrimSet).empty() || m.version.empty());
}

}  // namespace

sip_message::sip_message(const str& packet) {
  text = packet;
  parse();
  if (malformed_parse(*this)) malformed = 1;
}

sip_message::sip_message(const str& packet, sip_framing& framing) {
  text = packet;
  parse(&framing);
  if (malformed_parse(*this)) malformed = 1;
}

bool plainly_whole(const sip_framing& f) {
  if (f.length_headers > 1 || (f.length_headers == 1 && !f.plain_length)) return false;
  return f.plain_block;
}

sip_message::sip_message(int request, const from_to_spec& from_spec, const from_to_spec& to_spec,
                         const str& call_id_text, const str& cseq, const str& cseq_method_text)
    : is_request(request),
      from(from_spec),
      to(to_spec),
      call_id(call_id_text),
      cseq_number(cseq),
      cseq_method(cseq_method_text) {
  method = request ? cseq_method_text : kSipVersion;
}

void sip_message::reparse(const str& packet) {
  text = packet;
  parse();
}

void sip_message::parse(sip_framing* framing) {
  if (text.empty()) return;
  const char* d = text.data();
  const int n = text.length();
  const line_cut head = cut_line(d, n, 0);
  const str first = text.substr(0, head.end);
  str w2, w3;
  first_blank_words(first, method, w2, w3);
  is_request = method == kSipVersion ? 0 : 1;
  if (is_request) {
    status = 0;
    request_uri = w2;
    version = w3;
  } else {
    status = w2.to_int(0);
    reason = first.field_by_set(2, kBlankTab, true).trim(kTrimSet);
  }
  // Plain: every line of the block ends in CR LF, none is folded, and no
  // white space comes before the first.
  bool plain = head.crlf && !head.continued && d[0] != ' ' && d[0] != '\t' && d[0] != '\r' && d[0] != '\n';
  str content_length;
  bool have_length = false;
  bool have_type = false;
  bool seen_from = false, seen_to = false, seen_call_id = false, seen_cseq = false, seen_max = false;
  int length_headers = 0;
  bool ended = false;
  int at = head.next;
  str name, value;
  while (at < n) {
    const line_cut c = cut_line(d, n, at);
    if (c.continued) {
      // A folded line: cut and unfolded the long way.
      plain = false;
      str rest = text.substr(at);
      split_header_line(rest.pop_line(true), name, value);
      at = n - rest.length();
    } else if (c.end == at) {
      plain = plain && c.crlf;
      at = c.next;
      ended = true;
      break;
    } else {
      plain = plain && c.crlf;
      split_cut_line(text, at, c, name, value);
      at = c.next;
    }
    header_kind kind = kind_of(name);
    bool* seen = nullptr;
    switch (kind) {
      case kContentLength:
        content_length = value;
        have_length = true;
        ++length_headers;
        continue;
      case kFrom: seen = &seen_from; break;
      case kTo: seen = &seen_to; break;
      case kCallId: seen = &seen_call_id; break;
      case kCSeq: seen = &seen_cseq; break;
      case kMaxForwards: seen = &seen_max; break;
      case kContentType:
        if (!value.empty()) have_type = true;
        break;
      default:
        break;
    }
    if (seen != nullptr) {
      if (*seen) {
        malformed = 1;
        continue;
      }
      *seen = true;
    }
    take_header(kind, name, value);
  }
  const str rest = at < n ? text.substr(at) : str();
  if (framing != nullptr) {
    framing->header_end = ended ? at : -1;
    framing->length_headers = length_headers;
    framing->plain_length = plain_decimal(content_length);
    // A first line that reads as a length header is one to a framing reader.
    if (plain && ended && head.colon >= 0) {
      str key, ignored;
      split_cut_line(text, 0, head, key, ignored);
      plain = kind_of(key) != kContentLength;
    }
    framing->plain_block = plain && ended;
  }
  if (have_length) {
    int length = content_length.to_int(0);
    body = length > 0 ? rest.substr(0, length) : str();
    if (body.length() != length) malformed = 1;
  } else if (have_type && !rest.empty()) {
    body = rest;
  }
}

void sip_message::take_header(const str& name, const str& value) {
  take_header(static_cast<int>(kind_of(name)), name, value);
}

void sip_message::take_header(int kind, const str& name, const str& value) {
  switch (static_cast<header_kind>(kind)) {
    case kFrom:
      take_name_addr(from, value);
      return;
    case kTo:
      take_name_addr(to, value);
      return;
    case kCallId:
      call_id = value;
      return;
    case kRSeq:
      rseq = value;
      return;
    case kCSeq:
      cseq_number = value.field(0, ' ');
      cseq_method = value.field(1, ' ');
      if (number_overflows(cseq_number)) malformed = 1;
      return;
    case kContentType:
      content_type = value;
      return;
    case kContact:
      if (!value.empty() && std::memchr(value.data(), ',', static_cast<size_t>(value.length())) == nullptr) {
        append_kept_name_addr(contact, value);
        return;
      }
      append_name_addrs(contact, value);
      return;
    case kExpires:
      if (number_overflows(value)) malformed = 1;
      expires = value;
      return;
    case kRoute:
      append_name_addrs(route, value);
      return;
    case kRecordRoute:
      append_name_addrs(record_route, value);
      return;
    case kVia: {
      // Split at commas outside quotes, in one pass; without quotes or
      // backslashes at each comma.
      const char* d = value.data();
      const int n = value.length();
      int start = 0;
      bool quoted = false;
      const size_t size = static_cast<size_t>(n);
      const bool plain = n > 0 && std::memchr(d, '"', size) == nullptr && std::memchr(d, '\\', size) == nullptr;
      for (int i = 0; i <= n; ++i) {
        if (plain) {
          const void* comma = std::memchr(d + i, ',', static_cast<size_t>(n - i));
          i = comma != nullptr ? static_cast<int>(static_cast<const char*>(comma) - d) : n;
        } else if (i < n) {
          char c = d[i];
          if (c == '\\') {
            ++i;
            continue;
          }
          if (c == '"') quoted = !quoted;
          if (quoted || c != ',') continue;
        }
        str piece = value.substr(start, i - start).trim(kTrimSet);
        if (piece.empty()) break;
        via.push_back(piece);
        start = i + 1;
      }
      return;
    }
    case kMaxForwards: {
      // t is trimmed already: number_overflows(t) without its second trim.
      str t = value.trim(kTrimSet);
      if (t.is_number() && (t[0] == '-' || t.overflows() || t.to_long() > 256)) malformed = 1;
      max_forwards = value;
      return;
    }
    case kAssertedIdentity: {
      str first = get_nth_param(value, 0, ',');
      str second;
      if (first.length() < value.length()) second = value.substr(first.length() + 1);
      for (int k = 0; k < 2; ++k) {
        const str& piece = k == 0 ? first : second;
        if (piece.trim(kTrimSet).empty()) continue;
        from_to_spec name_addr(piece);
        str scheme = name_addr.address.field(0, ':');
        if (scheme == "sip") asserted_sip = name_addr;
        else if (scheme == "tel") asserted_tel = name_addr;
      }
      return;
    }
    default:
      if (!name.empty()) headers.push_front(name_value(name, value));
      return;
  }
}

void sip_message::add_header_lines(const str& lines) {
  str rest = lines;
  str name, value;
  while (!rest.empty()) {
    str line = rest.pop_line(true);
    if (line.trim(kTrimSet).empty()) continue;
    split_header_line(line, name, value);
    take_header(name, value);
  }
}

str sip_message::serialize(int compact, display_name_coding names) const {
  str out;
  // Room for the usual message up front, so that it is not regrown on the
  // way; a power of two, as the doubling of appends would have left it.
  int room = 512;
  while (room < 384 + body.length()) room *= 2;
  out.reserve(room);
  if (is_request) {
    out.append(method);
    out.append(' ');
    out.append(request_uri.trim(kTrimSet));
    append_literal(out, " SIP/2.0\r\n");
  } else {
    append_literal(out, "SIP/2.0 ");
    out.append_decimal(status);
    out.append(' ');
    out.append(reason);
    out.append("\r\n", 2);
  }
  for (const str& v : via) append_line(out, pick(compact, "v: ", "Via: "), v);
  for (const from_to_spec& r : route) append_name_addr_line(out, "Route: ", r, names);
  for (const from_to_spec& r : record_route) append_name_addr_line(out, "Record-Route: ", r, names);
  if (from.uri.empty()) SIP_LOG(7, "SIP: sip_message::serialize: Missing From\n");
  if (to.uri.empty()) SIP_LOG(7, "SIP: sip_message::serialize: Missing To\n");
  if (call_id.empty()) SIP_LOG(7, "SIP: sip_message::serialize: Missing Call-ID\n");
  if (cseq_number.empty()) SIP_LOG(7, "SIP: sip_message::serialize: Missing CSeq Number\n");
  if (cseq_method.empty()) SIP_LOG(7, "SIP: sip_message::serialize: Missing CSeq Operation\n");
  append_literal(out, pick(compact, "f: ", "From: "));
  from.append_content_to(out, names);
  append_literal(out, pick(compact, "\r\nt: ", "\r\nTo: "));
  to.append_content_to(out, names);
  out.append("\r\n", 2);
  append_line(out, pick(compact, "i: ", "Call-ID: "), call_id);
  append_literal(out, "CSeq: ");
  out.append(cseq_number);
  out.append(' ');
  out.append(cseq_method);
  out.append("\r\n", 2);
  if (!max_forwards.empty()) append_line(out, "Max-Forwards: ", max_forwards);
  for (const from_to_spec& c : contact) append_name_addr_line(out, pick(compact, "m: ", "Contact: "), c, names);
  for (const name_value& h : headers) {
    if (compact && h.name == "Refer-To") out.append('r');
    else out.append(h.name);
    out.append(": ", 2);
    out.append(h.value);
    out.append("\r\n", 2);
  }
  if (!expires.empty()) append_line(out, "Expires: ", expires.trim(kTrimSet));
  // A body is written with its length also without a type (a received
  // message may lack one): a length of 0 would drop it.
  if (!content_type.empty() || !body.empty()) {
    if (!content_type.empty())
      append_line(out, pick(compact, "c: ", "Content-Type: "), content_type.trim(kTrimSet));
    append_literal(out, pick(compact, "l: ", "Content-Length: "));
    out.append_decimal(body.length());
    out.append("\r\n\r\n", 4);
    out.append(body);
  } else {
    append_literal(out, pick(compact, "l: 0\r\n\r\n", "Content-Length: 0\r\n\r\n"));
  }
  return out;
}

void sip_message::clear() {
  text = str();
  method = str();
  from.clear();
  to.clear();
  call_id = str();
  cseq_number = str();
  cseq_method = str();
  expires = str();
  reason = str();
  request_uri = str();
  version = str();
  via.clear();
  route.clear();
  record_route.clear();
  contact.clear();
  content_type = str();
  body = str();
  headers.clear();
  status = 0;
}

str tel_uri_number(const from_to_spec& name_addr) {
  if (name_addr.uri.empty()) return str();
  str scheme, user, host, port, params, headers;
  parse_sip_url(name_addr.uri, scheme, user, host, port, params, headers);
  str ext = get_header_param(params, str("ext"), ';');
  return ext.empty() ? host : ext;
}

void append_name_addrs(list<from_to_spec>& out, const str& value) {
  const char* d = value.data();
  const int n = value.length();
  int start = 0;
  bool quoted = false;
  bool angle = false;
  for (int i = 0; i <= n; ++i) {
    char c = i < n ? d[i] : ',';
    if (quoted) {
      if (c == '\\') ++i;
      else if (c == '"') quoted = false;
      if (i < n) continue;
      c = ',';
    } else if (angle) {
      if (c == '>') angle = false;
      if (i < n) continue;
      c = ',';
    } else if (c == '"') {
      quoted = true;
      continue;
    } else if (c == '<') {
      angle = true;
      continue;
    }
    if (c != ',') continue;
    str piece = value.substr(start, i - start).trim(kTrimSet);
    // A piece without a URI ("<", a lone display name) is no address, nor
    // is one whose URI holds an angle bracket: neither could be written
    // back as it was read.
    if (!piece.empty()) {
      from_to_spec name_addr(piece);
      if (!name_addr.uri.empty() && uri_writable(name_addr.uri)) out.push_back(name_addr);
    }
    start = i + 1;
  }
}
