#include "snmp/snmp_agent.h"

#include <vector>

#include "core/log.h"
#include "snmp/snmp_ber.h"

namespace {

constexpr int kTagInteger = 0x02;
constexpr int kTagOctets = 0x04;
constexpr int kTagNull = 0x05;
constexpr int kTagOid = 0x06;
constexpr int kTagSequence = 0x30;
constexpr int kPduGet = 0xA0;
constexpr int kPduGetNext = 0xA1;
constexpr int kPduResponse = 0xA2;
constexpr int kNoSuchObject = 0x80;
constexpr int kEndOfMibView = 0x82;
constexpr int kErrorNoSuchName = 2;

const std::vector<uint32_t> kPrefix = {1, 3, 6, 1, 2, 1, 15349, 2};

void snmp_log(const char* text) { log_printf(5, LOG_MOD_TOOLS, "%s", text); }

// Rows of the tables .1, .2 and .3; 0 for a scalar.
int table_rows(uint32_t x) {
  if (x == 1 || x == 2) return 8;
  if (x == 3) return 12;
  return 0;
}
bool is_scalar(uint32_t x) { return x >= 4 && x <= 15; }

// Every object in OID order, for GetNext.
std::vector<std::vector<uint32_t>> object_order() {
  std::vector<std::vector<uint32_t>> all;
  for (uint32_t x = 1; x <= 15; ++x) {
    std::vector<uint32_t> oid = kPrefix;
    oid.push_back(x);
    if (is_scalar(x)) {
      all.push_back(oid);
      continue;
    }
    for (int y = 1; y <= table_rows(x); ++y) {
      std::vector<uint32_t> row = oid;
      row.push_back(static_cast<uint32_t>(y));
      all.push_back(row);
    }
  }
  return all;
}

str lower_hex(const str& bytes) {
  static const char digits[] = "0123456789abcdef";
  str out;
  for (int i = 0; i < bytes.length(); ++i) {
    const unsigned b = static_cast<unsigned char>(bytes.data()[i]);
    out.append(digits[b >> 4]);
    out.append(digits[b & 15]);
  }
  return out;
}

bool has_prefix(const std::vector<uint32_t>& arcs) {
  if (arcs.size() < kPrefix.size()) return false;
  for (size_t i = 0; i < kPrefix.size(); ++i)
    if (arcs[i] != kPrefix[i]) return false;
  return true;
}

// Looks one requested OID up; false (logged) when it is not an object.
bool find_object(const str& oid_tlv, const std::vector<uint32_t>& arcs, bool arcs_ok,
                 const snmp_value_source& values, snmp_value& value) {
  const size_t extra = arcs_ok && has_prefix(arcs) ? arcs.size() - kPrefix.size() : 0;
  if (extra != 1 && extra != 2) {
    log_printf(5, LOG_MOD_TOOLS, "SNMP: Received unknown object identifier %s\n", lower_hex(oid_tlv).c_str());
    return false;
  }
  const uint32_t x = arcs[kPrefix.size()];
  const uint32_t y = extra == 2 ? arcs[kPrefix.size() + 1] : 0;
  const bool known = extra == 1 ? is_scalar(x) : (y >= 1 && static_cast<int>(y) <= table_rows(x));
  if (!known || !values(static_cast<int>(x), static_cast<int>(y), value)) {
    log_printf(5, LOG_MOD_TOOLS, "SNMP: Unknown qelt ID %u\n", x);
    return false;
  }
  return true;
}

str binding(const str& oid_tlv, int tag, const str& content) {
  str body = oid_tlv;
  body.append(snmp_ber::tlv(tag, content));
  return snmp_ber::tlv(kTagSequence, body);
}

// The first object after the OID, or false at the end of the objects.
bool next_object(const std::vector<uint32_t>& arcs, std::vector<uint32_t>& next) {
  for (const auto& oid : object_order()) {
    if (oid > arcs) {
      next = oid;
      return true;
    }
  }
  return false;
}

struct request {
  int version = 0;
  int pdu = 0;
  str request_id;  // the whole TLV
  str bindings;    // the binding list's content
};

// Reads the message after the community check; false when malformed.
bool read_pdu(const str& pdu_content, request& r) {
  snmp_ber::reader in(pdu_content);
  int tag = 0;
  str content, skip;
  if (!in.next(tag, content, &r.request_id) || tag != kTagInteger) return false;
  if (!in.next(tag, skip) || tag != kTagInteger) return false;
  if (!in.next(tag, skip) || tag != kTagInteger) return false;
  return in.next(tag, r.bindings) && tag == kTagSequence;
}

}  // namespace

str snmp_integer_content(int32_t value) {
  str out;
  int n = 4;
  // Drop leading bytes that only repeat the sign of the next one.
  while (n > 1) {
    const int32_t top9 = value >> ((n - 1) * 8 - 1);
    if (top9 != 0 && top9 != -1) break;
    --n;
  }
  for (int i = n - 1; i >= 0; --i) out.append(static_cast<char>((static_cast<uint32_t>(value) >> (i * 8)) & 0xFF));
  return out;
}

str snmp_unsigned_content(uint32_t value) {
  str out;
  int n = 4;
  while (n > 1 && ((value >> ((n - 1) * 8)) & 0xFF) == 0) --n;
  if ((value >> ((n - 1) * 8 + 7)) & 1) out.append('\0');
  for (int i = n - 1; i >= 0; --i) out.append(static_cast<char>((value >> (i * 8)) & 0xFF));
  return out;
}

uint32_t snmp_interface_counters(const str& dev_text, int column) {
  uint32_t sum = 0;
  int start = 0;
  while (start < dev_text.length()) {
    int end = dev_text.find('\n', start);
    if (end < 0) end = dev_text.length();
    const str line = dev_text.substr(start, end - start);
    start = end + 1;
    const int colon = line.find(':');
    if (colon < 0) continue;
    str name = line.left(colon);
    while (!name.empty() && (name[0] == ' ' || name[0] == '\t')) name = name.substr(1);
    if (name == "lo") continue;
    const str counters = line.substr(colon + 1);
    const str field = counters.field(column, ' ');
    uint64_t v = 0;
    for (int i = 0; i < field.length() && field[i] >= '0' && field[i] <= '9'; ++i) v = v * 10 + (field[i] - '0');
    sum += static_cast<uint32_t>(v);
  }
  return sum;
}

bool snmp_trusted_source(const str& address, const str& list) {
  const int alen = address.length();
  if (alen != 4 && alen != 16) return false;
  int pos = 0;
  while (pos < list.length()) {
    while (pos < list.length() && (list[pos] == ' ' || list[pos] == '\t' || list[pos] == '\r' || list[pos] == '\n'))
      ++pos;
    int end = pos;
    while (end < list.length() && list[end] != ' ' && list[end] != '\t' && list[end] != '\r' && list[end] != '\n')
      ++end;
    const str entry = list.substr(pos, end - pos);
    pos = end;
    if (entry.empty()) continue;
    const int slash = entry.find('/');
    const str addr_text = slash < 0 ? entry : entry.left(slash);
    const str prefix_text = slash < 0 ? str() : entry.substr(slash + 1);
    const bool v6 = addr_text.contains(":");
    if (!v6 && !is_ipv4_literal(addr_text)) continue;
    const str entry_bytes = ip_from_text(addr_text);
    if (entry_bytes.length() != alen) continue;  // families are compared apart
    if (slash >= 0) {
      bool digits = !prefix_text.empty() && prefix_text.length() <= 3;
      for (int i = 0; digits && i < prefix_text.length(); ++i) digits = prefix_text[i] >= '0' && prefix_text[i] <= '9';
      if (!digits) continue;  // a prefix must be a number
      const int bits = prefix_text.to_int(0);
      if (bits <= alen * 8) {
        bool match = true;
        for (int i = 0; match && i < alen; ++i) {
          const int keep = bits - i * 8;
          const unsigned mask = keep >= 8 ? 0xFF : (keep <= 0 ? 0 : (0xFF00u >> keep) & 0xFF);
          match = ((static_cast<unsigned char>(entry_bytes[i]) ^ static_cast<unsigned char>(address[i])) & mask) == 0;
        }
        if (match) return true;
        continue;
      }
    }
    if (entry_bytes.equals(address, true)) return true;
  }
  return false;
}

str snmp_answer(const str& packet, const str& community, const snmp_value_source& values) {
  snmp_ber::reader outer(packet);
  int tag = 0;
  str message;
  if (packet.empty() || static_cast<unsigned char>(packet[0]) != kTagSequence || !outer.next(tag, message)) {
    snmp_log("SNMP: Not a SNMP PDU (packet ignored)\n");
    return str();
  }
  snmp_ber::reader in(message);
  str version, given;
  request r;
  const bool head_ok = in.next(tag, version) && tag == kTagInteger && version.length() == 1 &&
                       (version[0] == 0 || version[0] == 1) && in.next(tag, given) && tag == kTagOctets;
  if (!head_ok || community.empty() || !given.equals(community, true)) {
    snmp_log("SNMP: Expecting SNMPv1 community (packet ignored)\n");
    return str();
  }
  r.version = version[0];
  str pdu_content;
  if (!in.next(r.pdu, pdu_content) || (r.pdu != kPduGet && r.pdu != kPduGetNext)) {
    snmp_log("SNMP: Expecting GET (packet ignored)\n");
    return str();
  }
  if (!read_pdu(pdu_content, r)) {
    snmp_log("SNMP: Malformed request (packet ignored)\n");
    return str();
  }

  str bindings;
  str requested;  // the request's bindings, for an error answer
  int error_status = 0, error_index = 0, index = 0;
  snmp_ber::reader list(r.bindings);
  str item;
  while (!list.at_end()) {
    if (!list.next(tag, item)) break;
    ++index;
    if (tag != kTagSequence) continue;
    snmp_ber::reader parts(item);
    int oid_tag = 0;
    str oid_content, oid_tlv;
    if (!parts.next(oid_tag, oid_content, &oid_tlv) || oid_tag != kTagOid) continue;
    requested.append(binding(oid_tlv, kTagNull, str()));
    std::vector<uint32_t> arcs;
    const bool arcs_ok = snmp_ber::decode_oid(oid_content, arcs);
    snmp_value value;
    if (r.pdu == kPduGet) {
      if (find_object(oid_tlv, arcs, arcs_ok, values, value))
        bindings.append(binding(oid_tlv, value.tag, value.content));
      else if (r.version == 1)
        bindings.append(binding(oid_tlv, kNoSuchObject, str()));
      continue;
    }
    std::vector<uint32_t> next = arcs_ok ? arcs : std::vector<uint32_t>();
    bool found = false;
    while (next_object(next, next)) {
      const str next_tlv = snmp_ber::encode_oid(next);
      if (values(static_cast<int>(next[kPrefix.size()]), next.size() > kPrefix.size() + 1 ? static_cast<int>(next.back()) : 0,
                 value)) {
        bindings.append(binding(next_tlv, value.tag, value.content));
        found = true;
        break;
      }
    }
    if (found) continue;
    if (r.version == 1) {
      bindings.append(binding(oid_tlv, kEndOfMibView, str()));
    } else if (error_status == 0) {
      error_status = kErrorNoSuchName;
      error_index = index;
    }
  }
  if (error_status != 0) bindings = requested;

  str pdu = r.request_id;
  pdu.append(snmp_ber::tlv(kTagInteger, snmp_integer_content(error_status)));
  pdu.append(snmp_ber::tlv(kTagInteger, snmp_integer_content(error_index)));
  pdu.append(snmp_ber::tlv(kTagSequence, bindings));
  str body = snmp_ber::tlv(kTagInteger, version);
  body.append(snmp_ber::tlv(kTagOctets, given));
  body.append(snmp_ber::tlv(kPduResponse, pdu));
  return snmp_ber::tlv(kTagSequence, body);
}
