// Codec table copy, payload formats, offers and codec negotiation.

#include "sip/codecs/codecs.h"

#include <bitset>
#include <cstring>
#include <utility>

#include "core/encode.h"
#include "core/log.h"
#include "device/media_interface.h"
#include "settings/settings.h"
#include "sip/sdp/sdp.h"

namespace {

constexpr int kPtimes[5] = {10, 20, 30, 40, 60};

list<sdp_codec> copy_codec_table() {
  list<sdp_codec> out;
  const codec_entry* rows = codec_table();
  for (int i = 0; i < codec_table_size(); ++i) {
    const codec_entry& r = rows[i];
    sdp_codec c;
    c.pt = r.pt;
    c.encoding = r.encoding;
    c.key = r.key;
    c.display = r.display;
    c.fmtp = r.fmtp;  // null gives empty
    c.clock_rate = r.clock_rate;
    for (int k = 0; k < 5; ++k) c.ptime[k] = r.ptime[k] != 0;
    c.default_entry = r.default_entry != 0;
    c.variant = r.variant;
    c.kbps = r.kbps;
    c.needs_check = r.needs_check != 0;
    out.push_back(c);
  }
  return out;
}

bool is_telephone_event(const str& encoding) { return encoding == "telephone-event"; }

// fmtp parameters compared without blanks and case.
bool same_fmtp(const str& a, const str& b) { return a.replace_all(" ", "") == b.replace_all(" ", ""); }

list<str> codec_keys(const str& codec_list) { return codec_list.tokenize(",", " \t", true); }

// True when one of the keys of the list (as codec_keys splits it) is `key`,
// exactly; read in place, without a list.
bool list_has_key(const str& codec_list, const str& key) {
  const char* d = codec_list.data();
  const int n = codec_list.length();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  int start = 0;
  for (int i = 0; i <= n; ++i) {
    if (i < n && d[i] != ',') continue;
    int b = start, e = i;
    start = i + 1;
    while (b < e && blank(d[b])) ++b;
    while (e > b && blank(d[e - 1])) --e;
    if (e > b && key.equals(d + b, e - b, true)) return true;
  }
  return false;
}

// What the remote says about one payload number.
struct remote_format {
  str encoding;
  int clock_rate = 8000;
  str fmtp;
};

bool read_pt(const str& text, int& pt) {
  if (text.empty() || text.length() > 3 || !text.is_number() || text[0] == '-') return false;
  pt = text.to_int();
  return pt >= 0 && pt <= 127;
}

// What the rtpmap and fmtp attributes of m say, by payload number; the
// first of each kind counts. The first few numbers are kept in place.
struct remote_formats {
  static constexpr int kInPlace = 8;
  int pts[kInPlace] = {};
  remote_format in_place[kInPlace];
  int count = 0;
  smap<int, remote_format> more;
  std::bitset<128> mapped;  // payload numbers are 0 to 127

  const remote_format* find(int pt) const {
    for (int i = 0; i < count; ++i)
      if (pts[i] == pt) return &in_place[i];
    return more.find(pt);
  }
  remote_format& at(int pt) {
    for (int i = 0; i < count; ++i)
      if (pts[i] == pt) return in_place[i];
    if (count == kInPlace) return more[pt];
    pts[count] = pt;
    return in_place[count++];
  }
};

remote_formats read_remote_formats(const sdp_media& m) {
  remote_formats out;
  for (const str& a : m.attributes) {
    str name;
    str value;
    if (!a.split_at(StrConst::kColon, name, value)) continue;
    bool rtpmap = name == "rtpmap";
    if (!rtpmap && name != "fmtp") continue;
    int pt = -1;
    if (!read_pt(value.field(0, ' '), pt)) continue;
    remote_format& f = out.at(pt);
    if (rtpmap && !out.mapped.test(static_cast<size_t>(pt))) {
      str enc = value.field(1, ' ');
      str encoding = enc.field(0, '/');
      if (encoding.empty()) continue;
      f.encoding = encoding;
      int clock = enc.field(1, '/').to_int(8000);
      f.clock_rate = clock > 0 ? clock : 8000;
      out.mapped.set(static_cast<size_t>(pt));
    } else if (!rtpmap && f.fmtp.empty()) {
      f.fmtp = value.field(1, ' ', true).trim();
    }
  }
  return out;
}

// The remote's description of pt; static numbers without rtpmap take the
// table's encoding.
bool describe_remote(const remote_formats& remote, int pt, remote_format& out) {
  const remote_format* f = remote.find(pt);
  if (f != nullptr) out = *f;
  if (remote.mapped.test(static_cast<size_t>(pt))) return true;
  if (pt >= 96) return false;  // dynamic number without rtpmap: unknown
  for (const sdp_codec& c : sdp_codec_table()) {
    if (c.pt == pt) {
      out.encoding = c.encoding;
      out.clock_rate = c.clock_rate;
      return true;
    }
  }
  return false;
}

// The table row for a remote format: same encoding and clock; the row
// with equal fmtp first, then a row without fmtp when the remote gave
// none, then the row that stands for the codec. -1 when none.
int match_row(const remote_format& f) {
  int exact = -1;
  int bare = -1;
  int standing = -1;
  int i = 0;
  for (const sdp_codec& c : sdp_codec_table()) {
    if (c.clock_rate == f.clock_rate && !c.needs_check && c.encoding.length() == f.encoding.length() &&
        c.encoding == f.encoding) {
      if (exact < 0 && !f.fmtp.empty() && same_fmtp(c.fmtp, f.fmtp)) exact = i;
      if (bare < 0 && f.fmtp.empty() && c.fmtp.empty()) bare = i;
      if (standing < 0 && c.default_entry) standing = i;
    }
    ++i;
  }
  if (exact >= 0) return exact;
  if (bare >= 0) return bare;
  return standing;
}

// The row of the codec that stands for that payload number and encoding.
const sdp_codec* standing_row(const sdp_codec& c) {
  for (const sdp_codec& r : sdp_codec_table())
    if (r.default_entry && r.pt == c.pt) return &r;
  return nullptr;
}

void drop_format_attributes(list<str>& attributes) {
  for (auto it = attributes.begin(); it != attributes.end();) {
    str name = it->field(0, ':');
    if (name == "rtpmap" || name == "fmtp" || name == "ptime") it = attributes.erase(it);
    else ++it;
  }
}

void add_format_attributes(list<str>& attributes, int pt, const str& encoding, int clock_rate, const str& fmtp) {
  str rtpmap;
  rtpmap.reserve(7 + 4 + encoding.length() + 1 + 11);
  rtpmap.append("rtpmap:", 7);
  rtpmap.append_decimal(pt);
  rtpmap.append(' ');
  rtpmap.append(encoding);
  rtpmap.append('/');
  rtpmap.append_decimal(clock_rate);
  attributes.push_back(std::move(rtpmap));
  if (!fmtp.empty()) attributes.push_back(str::format("fmtp:%d %s", pt, fmtp));
}

Rtpmap_ entry_of_row(int row, int negotiated_pt) {
  const sdp_codec& c = *sdp_codec_table().at(row);
  Rtpmap_ e;
  e.own_pt = c.pt;
  e.negotiated_pt = negotiated_pt;
  e.codec_index = row;
  e.encoding = c.encoding;
  e.clock_rate = c.clock_rate;
  e.fmtp = c.fmtp;
  e.variant = c.variant;
  e.kbps = c.kbps;
  return e;
}

}  // namespace

const list<sdp_codec>& sdp_codec_table() {
  static const list<sdp_codec> table = copy_codec_table();
  return table;
}

const sdp_codec* find_codec_by_key(const str& key) {
  for (const sdp_codec& c : sdp_codec_table())
    if (c.key.equals(key, true)) return &c;
  return nullptr;
}

bool codec_supports_ptime(const sdp_codec& codec, int ptime_ms) {
  for (int k = 0; k < 5; ++k)
    if (kPtimes[k] == ptime_ms) return codec.ptime[k];
  return false;
}

list<payload_format> payload_formats_of(const payload_format_map& formats) {
  list<payload_format> out;
  for (const auto& e : formats) {
    payload_format f;
    f.codec_pt = e.value.own_pt;
    f.negotiated_pt = e.value.negotiated_pt;
    f.variant = e.value.variant;
    f.numbering = e.value.numbering;
    out.push_back(f);
  }
  return out;
}

str rtpmap_packet(const payload_format_map& formats) {
  str body = stream_body(payload_formats_of(formats));
  if (log_get_level() >= 10) log_printf(10, LOG_MOD_SIP, "SDP: rtpmap_packet:%s\n", hex_encode(body).c_str());
  return body;
}

str default_codec_priority_list() {
  list<str> keys;
  for (const sdp_codec& c : sdp_codec_table())
    if (c.default_entry && !c.needs_check) keys.push_back(c.key);
  return str::join(keys, ",");
}

str identity_codec_list(settings& set, int identity) {
  str list_text = set.get_array_value(aid::codec_priority_list, identity + 1).trim();
  return list_text.empty() ? default_codec_priority_list() : list_text;
}

int identity_ptime(settings& set, int identity) {
  int ptime = set.get_array_value(aid::codec_size, identity + 1).trim().to_int(20);
  for (int p : kPtimes)
    if (p == ptime) return ptime;
  return 20;
}

str filter_codecs_by_ptime(sdp_media& m, payload_format_map& formats, const str& codec_list, int ptime_ms,
                           bool sip_info_only) {
  formats.clear();
  drop_format_attributes(m.attributes);
  list<str> numbers;
  sset<int> used;
  int position = 0;
  for (const str& key : codec_keys(codec_list)) {
    const sdp_codec* c = find_codec_by_key(key);
    if (c == nullptr || c->needs_check || !codec_supports_ptime(*c, ptime_ms)) continue;
    if (sip_info_only && is_telephone_event(c->encoding)) continue;
    if (used.contains(c->pt)) continue;
    used.insert(c->pt);
    int row = 0;
    for (const sdp_codec& r : sdp_codec_table()) {
      if (&r == c) break;
      ++row;
    }
    formats.insert(position++, entry_of_row(row, c->pt));
    numbers.push_back(str(c->pt, 0));
    add_format_attributes(m.attributes, c->pt, c->encoding, c->clock_rate, c->fmtp);
  }
  if (!numbers.empty()) m.attributes.push_back(str::format("ptime:%d", ptime_ms));
  m.formats = str::join(numbers, StrConst::kSpace);
  return m.formats;
}

str getInternalSdpFmts(int identity, settings& set) {
  bool sip_info_only = set.get_array_value(aid::user_dtmf_info, identity + 1).trim() == "sip_info_only";
  const str codec_list = identity_codec_list(set, identity);
  const int ptime = identity_ptime(set, identity);
  // The formats follow from these three alone (every call and answer asks):
  // the last answer is kept.
  struct answer {
    bool valid = false;
    str codec_list;
    int ptime = 0;
    bool sip_info_only = false;
    str formats;
  };
  static answer last;
  if (last.valid && last.ptime == ptime && last.sip_info_only == sip_info_only &&
      last.codec_list.equals(codec_list, true))
    return last.formats;
  sdp_media m;
  payload_format_map formats;
  last.formats = filter_codecs_by_ptime(m, formats, codec_list, ptime, sip_info_only);
  last.codec_list = codec_list;
  last.ptime = ptime;
  last.sip_info_only = sip_info_only;
  last.valid = true;
  return last.formats;
}

str negotiate_codecs(payload_format_map& formats, const sdp_media& remote, const str& codec_list, int* ptime_ms) {
  formats.clear();
  const remote_formats described = read_remote_formats(remote);
  str items;  // "pt:encoding", blank-separated
  std::bitset<128> seen_pts;
  sset<int> seen_rows;
  int position = 0;
  const str& numbers = remote.formats;
  const char* d = numbers.data();
  const int n = numbers.length();
  for (int start = 0, end = 0; start < n; start = end + 1) {
    // The blank-separated numbers, read in place; empty ones skipped.
    const void* blank = std::memchr(d + start, ' ', static_cast<size_t>(n - start));
    end = blank != nullptr ? static_cast<int>(static_cast<const char*>(blank) - d) : n;
    if (end == start) continue;
    int pt = -1;
    if (!read_pt(numbers.substr(start, end - start), pt) || seen_pts.test(static_cast<size_t>(pt))) continue;
    seen_pts.set(static_cast<size_t>(pt));
    remote_format f;
    if (!describe_remote(described, pt, f)) continue;
    int row = match_row(f);
    if (row < 0) continue;
    const sdp_codec& c = *sdp_codec_table().at(row);
    const sdp_codec* standing = standing_row(c);
    if (!list_has_key(codec_list, c.key) && (standing == nullptr || !list_has_key(codec_list, standing->key)))
      continue;
    // One entry per codec: a second number for the same codec is dropped.
    int codec_id = standing != nullptr ? 1000 + standing->pt : row;
    if (seen_rows.contains(codec_id)) continue;
    seen_rows.insert(codec_id);
    Rtpmap_ e = entry_of_row(row, pt);
    e.encoding = f.encoding;
    e.clock_rate = f.clock_rate;
    e.fmtp = f.fmtp;
    formats.insert(position++, e);
    if (!items.empty()) items.append(' ');
    items.append_decimal(pt);
    items.append(':');
    items.append(f.encoding);
  }
  if (ptime_ms != nullptr) {
    bool found = false;
    static const str kPtime("ptime");
    str p = remote.attribute(kPtime, &found).trim();
    if (found && p.is_number()) {
      int value = p.to_int();
      if (value >= 1 && value <= 200) *ptime_ms = value;
    }
  }
  return items;
}

void build_answer_formats(sdp_media& answer, const str& codec_formats, const payload_format_map& negotiated,
                          int ptime_ms, bool sip_info_only) {
  answer.media = "audio";
  drop_format_attributes(answer.attributes);
  str numbers;  // blank-separated
  sset<int> used;
  auto add = [&](const Rtpmap_& e) {
    if (used.contains(e.negotiated_pt)) return;
    if (sip_info_only && is_telephone_event(e.encoding)) return;
    used.insert(e.negotiated_pt);
    if (!numbers.empty()) numbers.append(' ');
    numbers.append_decimal(e.negotiated_pt);
    add_format_attributes(answer.attributes, e.negotiated_pt, e.encoding, e.clock_rate, e.fmtp);
  };
  for (const str& item : codec_formats.tokenize(StrConst::kSpace, str(), true)) {
    int pt = item.field(0, ':').to_int(-1);
    for (const auto& e : negotiated)
      if (e.value.negotiated_pt == pt) add(e.value);
  }
  // DTMF events stay possible when only the first codec is answered.
  for (const auto& e : negotiated)
    if (is_telephone_event(e.value.encoding)) add(e.value);
  if (!numbers.empty() && ptime_ms > 0) answer.attributes.push_back(str::format("ptime:%d", ptime_ms));
  answer.formats = numbers;
}
