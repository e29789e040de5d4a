/*
 * Turns a domain name into a one-question DNS query packet, and an answer packet into records in
 * the cache's text form. A bounds-checked cursor does the reading and stays failed after the first
 * read past the end, so the parser can take several fields and test once. Names come out in lower
 * case, which lets the resolver compare them directly with its own. Broken structure rejects the
 * whole packet, while a record of another type or with unsuitable bytes is stepped over.
 */
#include "Common/dns/dns_message.h"

namespace dns {

namespace {

constexpr int kMaxPointerHops = 32;

// A byte that may appear in a name we keep: printable, no blank, so the
// blank-separated cache text stays unambiguous.
bool plain_name_byte(unsigned char c) { return c > 0x20 && c < 0x7f; }

struct reader {
  const unsigned char* p;
  int n;
  int pos = 0;
  bool ok = true;
  bool odd = false;  // a byte outside plain_name_byte was read: drop the record

  reader(const str& s) : p(reinterpret_cast<const unsigned char*>(s.data())), n(s.length()) {}
  // After one failure this keeps returning false, and the integer reads give 0 without moving pos.
  bool need(int k) {
    if (!ok || pos + k > n) ok = false;
    return ok;
  }
  unsigned u8() { return need(1) ? p[pos++] : 0; }
  unsigned u16() {
    if (!need(2)) return 0;
    unsigned v = (p[pos] << 8) | p[pos + 1];
    pos += 2;
    return v;
  }
  uint32_t u32() {
    // The high half needs its own statement: the operands of | have no fixed order of evaluation,
    // so two u16 calls in one expression could swap the halves.
    uint32_t hi = u16();
    return (hi << 16) | u16();
  }
  // A possibly compressed name starting at `at`; returns the position after
  // it in the record (not after a pointer's target).
  bool name_at(int at, str& out, int& end) {
    out = str();
    int hops = 0;
    int cur = at;
    end = -1;
    int total = 0;
    for (;;) {
      if (cur >= n) return false;
      unsigned len = p[cur];
      if ((len & 0xc0) == 0xc0) {
        // Pointers can lead in a circle, so the number of hops is bounded.
        if (cur + 1 >= n || ++hops > kMaxPointerHops) return false;
        // The first pointer fixes end, later ones must not move it. With a 3-byte label at 40 and
        // the pointer c0 0c at 44, end is 46 and reading goes on at 12.
        if (end < 0) end = cur + 2;
        cur = static_cast<int>(((len & 0x3f) << 8) | p[cur + 1]);
        continue;
      }
      if ((len & 0xc0) != 0) return false;
      if (len == 0) {
        if (end < 0) end = cur + 1;
        return true;
      }
      if (cur + 1 + static_cast<int>(len) > n) return false;
      total += static_cast<int>(len) + 1;
      if (total > 255) return false;
      if (!out.empty()) out += '.';
      for (unsigned i = 0; i < len; ++i) {
        unsigned char c = p[cur + 1 + i];
        if (!plain_name_byte(c)) odd = true;
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      }
      cur += 1 + static_cast<int>(len);
    }
  }
  bool name(str& out) {
    int end;
    if (!ok || !name_at(pos, out, end)) return ok = false;
    pos = end;
    return true;
  }
  // A character-string (length byte and bytes).
  bool text(str& out) {
    unsigned len = u8();
    if (!need(static_cast<int>(len))) return false;
    out = str(reinterpret_cast<const char*>(p + pos), static_cast<int>(len));
    pos += static_cast<int>(len);
    for (int i = 0; i < out.length(); ++i)
      if (!plain_name_byte(static_cast<unsigned char>(out[i]))) odd = true;
    return true;
  }
};

// An empty field would vanish between two blanks and shift the fields after it.
str or_quotes(const str& s) { return s.empty() ? str("\"\"") : s; }

}  // namespace

str build_query(uint16_t id, const str& name, int wire_type) {
  str q;
  q += static_cast<char>(id >> 8);
  q += static_cast<char>(id & 0xff);
  q += static_cast<char>(0x01);  // RD
  q += static_cast<char>(0x00);
  const char counts[] = {0, 1, 0, 0, 0, 0, 0, 0};
  q.append(counts, 8);
  str rest = name;
  if (rest.ends_with(".")) rest = rest.left(rest.length() - 1);
  // 253 characters of text fill the 255 bytes a name may take on the wire: the first length byte
  // and the final zero come on top.
  if (rest.empty() || rest.length() > 253) return str();
  list<str> labels = rest.tokenize(".");
  for (const str& label : labels) {
    if (label.empty() || label.length() > 63) return str();
    for (int i = 0; i < label.length(); ++i)
      if (!plain_name_byte(static_cast<unsigned char>(label[i]))) return str();
    // Length bytes take the place of the dots: "a.bc" becomes 1 a 2 b c, and the zero after the
    // loop ends the name.
    q += static_cast<char>(label.length());
    q += label;
  }
  q += static_cast<char>(0);
  q += static_cast<char>(wire_type >> 8);
  q += static_cast<char>(wire_type & 0xff);
  q += static_cast<char>(0);
  q += static_cast<char>(1);  // IN
  return q;
}

bool parse_answer(const str& packet, answer& out) {
  reader r(packet);
  out.id = static_cast<uint16_t>(r.u16());
  unsigned flags = r.u16();
  unsigned qd = r.u16();
  unsigned an = r.u16();
  unsigned ns = r.u16();
  unsigned ar = r.u16();
  if (!r.ok || (flags & 0x8000) == 0 || ((flags >> 11) & 0xf) != 0 || qd != 1) return false;
  out.truncated = (flags & 0x0200) != 0;
  out.rcode = static_cast<int>(flags & 0xf);
  if (!r.name(out.question) || r.odd) return false;
  out.qtype = static_cast<int>(r.u16());
  if (r.u16() != 1 || !r.ok) return false;
  // The counts are the packet's own claim. One that is too high makes a read fail at the end of
  // the packet, which ends the loop and rejects the answer.
  unsigned total = an + ns + ar;
  for (unsigned i = 0; i < total && r.ok; ++i) {
    record rec;
    // Cleared for each record, so unsuitable bytes cost that record and not its neighbours.
    r.odd = false;
    if (!r.name(rec.name)) return false;
    rec.type = static_cast<int>(r.u16());
    unsigned cls = r.u16();
    rec.ttl = r.u32();
    int len = static_cast<int>(r.u16());
    if (!r.need(len)) return false;
    const int end = r.pos + len;
    bool keep = cls == 1 && out.records.count() < kMaxRecords;
    if (keep && rec.type == kWireA && len == 4) {
      rec.text = str::format("%d.%d.%d.%d", static_cast<int>(r.p[r.pos]), static_cast<int>(r.p[r.pos + 1]),
                             static_cast<int>(r.p[r.pos + 2]), static_cast<int>(r.p[r.pos + 3]));
    } else if (keep && rec.type == kWireCname) {
      str target;
      if (!r.name(target)) return false;
      rec.text = target;
    } else if (keep && rec.type == kWireSrv) {
      unsigned prio = r.u16(), weight = r.u16(), port = r.u16();
      str target;
      if (!r.name(target)) return false;
      rec.text = str::format("%u %u %S %u", prio, weight, target.empty() ? "." : target.c_str(), port);
    } else if (keep && rec.type == kWireNaptr) {
      unsigned order = r.u16(), pref = r.u16();
      str nflags, service, regexp, replacement;
      if (!r.text(nflags) || !r.text(service) || !r.text(regexp) || !r.name(replacement)) return false;
      rec.text = str::format("%u %u %s %s %s %S", order, pref, or_quotes(nflags), or_quotes(service),
                             or_quotes(regexp), replacement.empty() ? "." : replacement.c_str());
    } else {
      keep = false;
    }
    if (!r.ok || r.pos > end) return false;
    // Steps over data that was not read, such as that of an unwanted type.
    r.pos = end;
    if (keep && !r.odd) out.records.push_back(rec);
  }
  return r.ok;
}

}  // namespace dns
