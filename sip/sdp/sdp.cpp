// Session descriptions: one pass over the lines, one small decoder per
// line type.

#include "sip/sdp/sdp.h"

#include <utility>

#include "core/encode.h"
#include "core/log.h"
#include "core/random.h"

namespace {

constexpr int kSrtpKeyAndSaltBytes = 30;

bool is_direction(const str& name) {
  return name == "sendrecv" || name == "sendonly" || name == "recvonly" ||
         name == "inactive";
}

bool is_ice_attribute(const str& name) {
  return name == "candidate" || name == "remote-candidate" ||
         name == "remote-candidates" || name == "ice-ufrag" || name == "ice-pwd";
}

str attribute_name(const str& attribute) {
  int colon = attribute.find(':');
  return colon < 0 ? attribute : attribute.left(colon);
}

// Decimal digits only, up to 2^64 - 1.
bool parse_u64(const str& text, uint64_t& out) {
  const int n = text.length();
  if (n == 0 || n > 20) return false;
  const char* d = text.data();
  constexpr uint64_t kTenth = UINT64_MAX / 10;  // 1844674407370955161, remainder 5
  uint64_t value = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(d[i])) - '0';
    if (digit > 9) return false;
    if (value > kTenth || (value == kTenth && digit > UINT64_MAX % 10)) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

// The fields of a line as str::field and field_count read them with a
// blank as the separator (runs of other bytes), found in one pass. The
// first kKept are kept; count is of all.
struct blank_fields {
  static constexpr int kKept = 32;
  const str& text;
  int count = 0;
  int begin[kKept] = {};
  int end[kKept] = {};

  explicit blank_fields(const str& line) : text(line) {
    const char* d = text.data();
    const int n = text.length();
    for (int i = 0; i < n;) {
      while (i < n && d[i] == ' ') ++i;
      if (i >= n) break;
      const int b = i;
      while (i < n && d[i] != ' ') ++i;
      if (count < kKept) {
        begin[count] = b;
        end[count] = i;
      }
      ++count;
    }
  }
  str field(int k) const {
    if (k >= kKept) return text.field(k, ' ');
    return k < count ? text.substr(begin[k], end[k] - begin[k]) : str();
  }
  // Fields from k on, single blanks between them; in place when the text
  // has them so.
  str from(int k) const {
    if (k >= count) return str();
    const int last = count - 1;
    bool single = last < kKept;
    for (int i = k; single && i < last; ++i) single = begin[i + 1] == end[i] + 1;
    if (single) return text.substr(begin[k], end[last] - begin[k]);
    str out;
    for (int i = k; i < count; ++i) {
      if (!out.empty()) out.append(' ');
      out.append(field(i));
    }
    return out;
  }
};

// "IN IP4 address" or "IN IP6 address"; a multicast "/ttl" is cut.
bool parse_connection(const str& value, str& address) {
  const blank_fields f(value);
  if (f.count != 3) return false;
  if (f.field(0) != "IN") return false;
  str type = f.field(1);
  if (type != "IP4" && type != "IP6") return false;
  str a = f.field(2);
  int slash = a.find('/');
  if (slash >= 0) a = a.left(slash);
  if (a.empty()) return false;
  // An address is one token: blanks or control bytes in it could not be
  // written back as the same line.
  for (int i = 0; i < a.length(); ++i)
    if (static_cast<unsigned char>(a[i]) <= ' ' || a[i] == '\x7f') return false;
  address = a;
  return true;
}

// "type:number", the number within 32 bits.
bool valid_bandwidth(const str& value) {
  str type;
  str amount;
  if (!value.split_at(":", type, amount) || type.empty()) return false;
  uint64_t n = 0;
  return parse_u64(amount, n) && n <= 0xffffffffULL;
}

// "media port[/count] profile format...".
bool parse_media_line(const str& value, sdp_media& m) {
  const blank_fields f(value);
  if (f.count < 4) return false;
  str port = f.field(1);
  int slash = port.find('/');
  if (slash >= 0) {
    uint64_t count = 0;
    if (!parse_u64(port.substr(slash + 1), count) || count == 0 || count > 65535) return false;
    port = port.left(slash);
  }
  uint64_t number = 0;
  if (!parse_u64(port, number) || number > 65535) return false;
  m.media = f.field(0);
  m.port = port;
  m.profile = f.field(2);
  // The formats as one text, single blanks between them.
  m.formats = f.from(3);
  return true;
}

// The k= value: "base64:..." decoded, "clear:..." as is, other methods none.
str decode_key(const str& value) {
  str method;
  str data;
  if (!value.split_at(":", method, data)) return str();
  if (method == "base64") return base64_decode(data);
  if (method == "clear") return data;
  return str();
}

str address_type(const str& address) { return address.find(':') >= 0 ? str("IP6") : str("IP4"); }

void append_line(str& out, const char* type, const str& value) {
  out.append(type);
  out.append(value);
  out.append("\r\n");
}

}  // namespace

const char* sdp_status_text(sdp_status status) {
  switch (status) {
    case sdp_status::ok: return "ok";
    case sdp_status::empty: return "empty description";
    case sdp_status::bad_line: return "malformed line";
    case sdp_status::no_version: return "first line is not v=";
    case sdp_status::bad_version: return "unsupported v= line";
    case sdp_status::bad_origin: return "bad o= line";
    case sdp_status::missing_origin: return "no o= line";
    case sdp_status::missing_session: return "no s= line";
    case sdp_status::missing_timing: return "no t= line";
    case sdp_status::bad_connection: return "bad c= line";
    case sdp_status::bad_media: return "bad m= line";
    case sdp_status::bad_bandwidth: return "bad b= line";
    case sdp_status::no_connection: return "no connection address";
  }
  return "unknown";
}

const char* sdp_direction_name(int direction) {
  switch (direction) {
    case 0: return "inactive";
    case 1: return "recvonly";
    case 2: return "sendonly";
    case 3: return "sendrecv";
    default: return "invalid";
  }
}

str sdp_media::attribute(const str& name, bool* found) const {
  for (const str& a : attributes) {
    str n = attribute_name(a);
    if (n == name) {
      if (found != nullptr) *found = true;
      return n.length() < a.length() ? a.substr(n.length() + 1) : str();
    }
  }
  if (found != nullptr) *found = false;
  return str();
}

sdp::sdp() { set_default_origin(); }

sdp::sdp(const str& body) {
  set_default_origin();
  (void)parse(body);
}

void sdp::set_default_origin() {
  // Shared texts: a new description allocates none of them.
  static const str kDash("-"), kAnyAddress("0.0.0.0"), kNoTiming("0 0");
  origin_user = kDash;
  // Not a secret: any number that is unlikely to repeat across restarts.
  str bytes = random_bytes(4);
  uint32_t id = 0;
  for (int i = 0; i < bytes.length(); ++i) id = (id << 8) | static_cast<unsigned char>(bytes[i]);
  session_id = id & 0x7fffffff;
  version = 1;
  origin_address = kAnyAddress;
  session_name = kDash;
  timing = kNoTiming;
}

namespace {

// One parse: what was seen so far and where the lines after the version go.
class sdp_reader {
 public:
  explicit sdp_reader(sdp& d) : d_(d) {}
  // One line after the version; a refusal as its status.
  sdp_status read_line(char type, const str& value);
  // The end of the description: missing lines, media without an address.
  sdp_status check_complete() const;
  // Session-level ICE credentials for every section that has none, and the
  // direction of the audio section (else the session's, else any).
  void finish();
  void end_media() {
    if (current_ == nullptr) return;
    if (!current_direction_.empty()) {
      if (current_->media == "audio" && audio_direction_.empty()) audio_direction_ = current_direction_;
      if (any_direction_.empty()) any_direction_ = current_direction_;
    }
    current_direction_ = str();
  }

 private:
  sdp& d_;
  bool seen_origin_ = false;
  bool seen_session_ = false;
  bool seen_timing_ = false;
  str session_direction_;
  str audio_direction_;
  str any_direction_;
  list<str> session_ice_;
  sdp_media* current_ = nullptr;
  str current_direction_;
};

sdp_status sdp_reader::read_line(char type, const str& value) {
  switch (type) {
    case 'o': {
      uint64_t id = 0;
      uint64_t ver = 0;
      const blank_fields f(value);
      str net = f.field(3);
      str addr_type = f.field(4);
      if (current_ != nullptr || seen_origin_ || f.count != 6 || !parse_u64(f.field(1), id) ||
          !parse_u64(f.field(2), ver) || net != "IN" || (addr_type != "IP4" && addr_type != "IP6")) {
        return sdp_status::bad_origin;
      }
      seen_origin_ = true;
      d_.origin_user = f.field(0);
      d_.session_id = id;
      d_.version = ver;
      d_.origin_address = f.field(5);
      break;
    }
    case 's':
      if (current_ == nullptr) {
        seen_session_ = true;
        d_.session_name = value;
      }
      break;
    case 't':
      if (current_ == nullptr && !seen_timing_) {
        seen_timing_ = true;
        d_.timing = value.trim();
      }
      break;
    case 'c': {
      str a;
      if (!parse_connection(value.trim(), a)) return sdp_status::bad_connection;
      if (d_.address.empty()) d_.address = a;
      if (current_ != nullptr && current_->address.empty()) current_->address = a;
      break;
    }
    case 'b':
      if (!valid_bandwidth(value.trim())) return sdp_status::bad_bandwidth;
      (current_ != nullptr ? current_->bandwidths : d_.session_bandwidths).push_back(value.trim());
      break;
    case 'k':
      if (current_ != nullptr) d_.key = decode_key(value.trim());
      break;
    case 'm': {
      end_media();
      sdp_media m;
      if (!parse_media_line(value.trim(), m)) return sdp_status::bad_media;
      current_ = &*d_.media.push_back(m);
      break;
    }
    case 'a': {
      str a = value.trim(" \t\r");
      if (a.empty()) break;
      str name = attribute_name(a);
      if (is_direction(name) && name.length() == a.length()) {
        (current_ != nullptr ? current_direction_ : session_direction_) = name.to_lower();
      } else if (is_ice_attribute(name)) {
        (current_ != nullptr ? current_->ice_attributes : session_ice_).push_back(a);
      } else {
        (current_ != nullptr ? current_->attributes : d_.session_attributes).push_back(a);
      }
      break;
    }
    default: break;  // i=, u=, e=, p=, z=, r= carry nothing the phone uses
  }
  return sdp_status::ok;
}

sdp_status sdp_reader::check_complete() const {
  if (!seen_origin_) return sdp_status::missing_origin;
  if (!seen_session_) return sdp_status::missing_session;
  if (!seen_timing_) return sdp_status::missing_timing;
  for (const sdp_media& m : d_.media)
    if (m.port != "0" && m.address.empty() && d_.address.empty()) return sdp_status::no_connection;
  return sdp_status::ok;
}

void sdp_reader::finish() {
  for (sdp_media& m : d_.media) {
    for (const str& a : session_ice_) {
      str name = attribute_name(a);
      bool has = false;
      for (const str& own : m.ice_attributes)
        if (attribute_name(own) == name) has = true;
      if (!has) m.ice_attributes.push_back(a);
    }
  }
  if (!audio_direction_.empty()) d_.direction = audio_direction_;
  else if (!session_direction_.empty()) d_.direction = session_direction_;
  else d_.direction = any_direction_;
}

}  // namespace

sdp_status sdp::parse(const str& body) {
  sdp d{unparsed{}};
  sdp_reader reader(d);
  bool first = true;
  int line_number = 0;
  sdp_status status = sdp_status::ok;
  str bad;
  str rest = body;
  while (!rest.empty() && status == sdp_status::ok) {
    str line = rest.pop_line();
    ++line_number;
    if (line.trim().empty()) continue;
    if (line.length() < 2 || line[1] != '=' || line[0] < 'a' || line[0] > 'z') {
      status = sdp_status::bad_line;
      bad = line;
      break;
    }
    char type = line[0];
    str value = line.substr(2);
    if (first) {
      first = false;
      if (type != 'v') {
        status = sdp_status::no_version;
        bad = line;
        break;
      }
      if (value.trim() != "0") {
        status = sdp_status::bad_version;
        bad = line;
      }
      continue;
    }
    status = reader.read_line(type, value);
    if (status != sdp_status::ok) bad = line;
  }
  reader.end_media();

  if (status == sdp_status::ok) status = first ? sdp_status::empty : reader.check_complete();
  if (status != sdp_status::ok) {
    if (bad.empty())
      log_printf(LOG_NOTICE, LOG_MOD_SIP, "SDP: refused: %s\n", sdp_status_text(status));
    else
      log_printf(LOG_NOTICE, LOG_MOD_SIP, "SDP: refused: %s in line %d \"%.80s\"\n", sdp_status_text(status),
                 line_number, bad.c_str());
    return status;
  }
  reader.finish();
  d.absent = false;
  *this = std::move(d);
  return sdp_status::ok;
}

str sdp::serialize(const sdp& d, int variant) {
  if (d.absent) return str();
  str out;
  append_line(out, "v=", "0");
  append_line(out, "o=",
              str::format("%s %u %u IN %s %s", d.origin_user.empty() ? str("-") : d.origin_user,
                          static_cast<unsigned long long>(d.session_id), static_cast<unsigned long long>(d.version),
                          address_type(d.origin_address), d.origin_address));
  append_line(out, "s=", d.session_name.empty() ? str("-") : d.session_name);
  if (!d.address.empty()) append_line(out, "c=", str("IN ") + address_type(d.address) + " " + d.address);
  for (const str& b : d.session_bandwidths) append_line(out, "b=", b);
  append_line(out, "t=", d.timing.empty() ? str("0 0") : d.timing);
  for (const str& a : d.session_attributes) append_line(out, "a=", a);
  if (d.media.empty() && !d.direction.empty()) append_line(out, "a=", d.direction);
  for (const sdp_media& m : d.media) {
    append_line(out, "m=", m.media + " " + m.port + " " + m.profile + " " + m.formats);
    if (!m.address.empty() && m.address != d.address)
      append_line(out, "c=", str("IN ") + address_type(m.address) + " " + m.address);
    for (const str& b : m.bandwidths) append_line(out, "b=", b);
    if (!d.key.empty()) append_line(out, "k=", str("base64:") + base64_encode(d.key));
    for (const str& a : m.attributes) append_line(out, "a=", a);
    for (const str& a : (variant != 0 ? m.ice_attributes2 : m.ice_attributes)) append_line(out, "a=", a);
    if (!d.direction.empty()) append_line(out, "a=", d.direction);
  }
  return out;
}

bool sdp::has_media(const sdp_media& m) const {
  for (const sdp_media& own : media)
    if (own.media == m.media && own.port == m.port && own.profile == m.profile && own.formats == m.formats)
      return true;
  return false;
}

bool sdp_parse_crypto(const str& value, sdp_crypto& out) {
  str v = value.trim();
  if (v.field_count(' ') < 3) return false;
  str tag = v.field(0, ' ');
  str params = v.field(2, ' ');
  uint64_t tag_number = 0;
  if (!parse_u64(tag, tag_number) || tag_number > 999999999) return false;
  str method;
  str key_info;
  if (!params.split_at(":", method, key_info) || method != "inline") return false;
  // key|lifetime|mki:length; a lifetime may be left out before the MKI.
  str key_text = key_info.field(0, '|');
  str second = key_info.field(1, '|');
  str third = key_info.field(2, '|');
  str lifetime;
  str mki;
  if (second.find(':') >= 0 && third.empty()) mki = second;
  else {
    lifetime = second;
    mki = third;
  }
  str key = base64_decode(key_text);
  if (key.length() != kSrtpKeyAndSaltBytes) {
    log_printf(LOG_NOTICE, LOG_MOD_SIP, "SDP: crypto tag %s skipped: key of %d bytes, not %d\n", tag.c_str(),
               key.length(), kSrtpKeyAndSaltBytes);
    return false;
  }
  int mki_value = -1;
  int mki_length = -1;
  if (!mki.empty()) {
    str value_text;
    str length_text;
    uint64_t mv = 0;
    uint64_t ml = 0;
    if (!mki.split_at(":", value_text, length_text) || !parse_u64(value_text, mv) || !parse_u64(length_text, ml) ||
        mv > 0x7fffffff || ml < 1 || ml > 128)
      return false;
    mki_value = static_cast<int>(mv);
    mki_length = static_cast<int>(ml);
  }
  out.tag = static_cast<int>(tag_number);
  out.suite = v.field(1, ' ');
  out.key = key;
  out.lifetime = lifetime;
  out.mki_value = mki_value;
  out.mki_length = mki_length;
  return true;
}

const char* media_transport_name(int transport) {
  if (transport == 1) return "UDP";
  if (transport == 2) return "TCP";
  return "";
}
