// The SNMP agent's request handling, on encoded datagrams.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lpcp_link.h"
#include "core/message.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "support/logged.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_ber.h"

namespace {

str bytes(const char* hex) {
  str out;
  for (const char* p = hex; *p != 0;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.append(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

std::string hex(const str& s) {
  static const char d[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < s.length(); ++i) {
    const unsigned b = static_cast<unsigned char>(s.data()[i]);
    if (!out.empty()) out += ' ';
    out += d[b >> 4];
    out += d[b & 15];
  }
  return out;
}

std::vector<uint32_t> object(std::vector<uint32_t> tail) {
  std::vector<uint32_t> oid = {1, 3, 6, 1, 2, 1, 15349, 2};
  oid.insert(oid.end(), tail.begin(), tail.end());
  return oid;
}

str request(int version, const char* community, int pdu, const std::vector<std::vector<uint32_t>>& oids) {
  str list;
  for (const auto& o : oids) {
    str b = snmp_ber::encode_oid(o);
    b.append(bytes("05 00"));
    list.append(snmp_ber::tlv(0x30, b));
  }
  str p = bytes("02 02 12 34 02 01 00 02 01 00");
  p.append(snmp_ber::tlv(0x30, list));
  str m = snmp_ber::tlv(0x02, snmp_integer_content(version));
  m.append(snmp_ber::tlv(0x04, community));
  m.append(snmp_ber::tlv(pdu, p));
  return snmp_ber::tlv(0x30, m);
}

// Test objects: .4 "abc", .5 INTEGER 2, table rows x*100+y; .7 is absent.
bool fake_values(int x, int y, snmp_value& v) {
  if (x == 7) return false;
  if (x == 4) {
    v.tag = 4;
    v.content = "abc";
  } else if (x == 8) {
    v.tag = 4;
    v.content = str('z', 200);
  } else {
    v.tag = 2;
    v.content = snmp_integer_content(x <= 3 ? x * 100 + y : x);
  }
  return true;
}

struct binding_read {
  std::vector<uint32_t> oid;
  int tag = 0;
  str value;
};

struct response_read {
  int version = -1, pdu = 0, error_status = -1, error_index = -1;
  str request_id;
  std::vector<binding_read> bindings;
};

// Reads a response back with the agent's own reader.
response_read read_response(const str& packet) {
  response_read r;
  int tag = 0;
  str message, v, community, pdu, id, es, ei, list;
  snmp_ber::reader outer(packet);
  if (!outer.next(tag, message) || tag != 0x30 || !outer.at_end()) return r;
  snmp_ber::reader m(message);
  if (!m.next(tag, v) || !m.next(tag, community) || !m.next(r.pdu, pdu)) return r;
  r.version = v[0];
  snmp_ber::reader p(pdu);
  if (!p.next(tag, id, &r.request_id) || !p.next(tag, es) || !p.next(tag, ei) || !p.next(tag, list)) return r;
  r.error_status = es[0];
  r.error_index = ei[0];
  snmp_ber::reader l(list);
  str item;
  while (l.next(tag, item)) {
    snmp_ber::reader b(item);
    binding_read br;
    str oid;
    b.next(tag, oid);
    snmp_ber::decode_oid(oid, br.oid);
    b.next(br.tag, br.value);
    r.bindings.push_back(br);
  }
  return r;
}

TEST(SnmpAgent, AnswersAGetByteForByte) {
  const str get = bytes(
      "30 27 02 01 00 04 06 70 75 62 6C 69 63 A0 1A 02 01 01 02 01 00 02 01 00"
      " 30 0F 30 0D 06 09 2B 06 01 02 01 F7 75 02 04 05 00");
  EXPECT_EQ(hex(snmp_answer(get, "public", fake_values)),
            "30 2A 02 01 00 04 06 70 75 62 6C 69 63 A2 1D 02 01 01 02 01 00 02 01 00"
            " 30 12 30 10 06 09 2B 06 01 02 01 F7 75 02 04 04 03 61 62 63");
}

TEST(SnmpAgent, GetAnswersKnownObjectsInRequestOrderAndLeavesOutTheRest) {
  const str get = request(0, "public", 0xA0,
                          {object({5}), {1, 3, 6, 1, 2, 1, 1, 1, 0}, object({4}), object({3, 13}), object({16}),
                           object({4, 0}), object({3, 12})});
  response_read r = read_response(snmp_answer(get, "public", fake_values));
  EXPECT_EQ(r.pdu, 0xA2);
  EXPECT_EQ(hex(r.request_id), "02 02 12 34");
  EXPECT_EQ(r.error_status, 0);
  ASSERT_EQ(r.bindings.size(), 3u);
  EXPECT_EQ(r.bindings[0].oid, object({5}));
  EXPECT_EQ(hex(r.bindings[0].value), "05");
  EXPECT_EQ(r.bindings[1].oid, object({4}));
  EXPECT_EQ(r.bindings[1].value, str("abc"));
  EXPECT_EQ(r.bindings[2].oid, object({3, 12}));
  EXPECT_EQ(hex(r.bindings[2].value), "01 38");  // 312
  EXPECT_TRUE(logged("SNMP: Received unknown object identifier 06082b06010201010100"));
  EXPECT_TRUE(logged("SNMP: Unknown qelt ID 3"));
  EXPECT_TRUE(logged("SNMP: Unknown qelt ID 16"));
  EXPECT_TRUE(logged("SNMP: Unknown qelt ID 4"));
}

TEST(SnmpAgent, VersionTwoMarksMissingObjects) {
  response_read r = read_response(snmp_answer(request(1, "public", 0xA0, {object({16})}), "public", fake_values));
  EXPECT_EQ(r.version, 1);
  ASSERT_EQ(r.bindings.size(), 1u);
  EXPECT_EQ(r.bindings[0].tag, 0x80);
}

TEST(SnmpAgent, GetNextWalksTheObjectsInOrder) {
  struct {
    std::vector<uint32_t> from, next;
  } cases[] = {
      {{1, 3, 6, 1}, object({1, 1})},
      {object({}), object({1, 1})},
      {object({1, 8}), object({2, 1})},
      {object({3}), object({3, 1})},
      {object({3, 12}), object({4})},
      {object({6}), object({8})},  // .7 has no value here
      {object({4, 0}), object({5})},
  };
  for (const auto& c : cases) {
    response_read r = read_response(snmp_answer(request(0, "public", 0xA1, {c.from}), "public", fake_values));
    ASSERT_EQ(r.bindings.size(), 1u);
    EXPECT_EQ(r.bindings[0].oid, c.next);
    EXPECT_EQ(r.error_status, 0);
  }
}

TEST(SnmpAgent, GetNextPastTheLastObjectEndsTheWalk) {
  response_read v1 =
      read_response(snmp_answer(request(0, "public", 0xA1, {object({4}), object({15})}), "public", fake_values));
  EXPECT_EQ(v1.error_status, 2);
  EXPECT_EQ(v1.error_index, 2);
  ASSERT_EQ(v1.bindings.size(), 2u);
  EXPECT_EQ(v1.bindings[1].oid, object({15}));
  EXPECT_EQ(v1.bindings[1].tag, 0x05);

  response_read v2 = read_response(snmp_answer(request(1, "public", 0xA1, {object({15})}), "public", fake_values));
  EXPECT_EQ(v2.error_status, 0);
  ASSERT_EQ(v2.bindings.size(), 1u);
  EXPECT_EQ(v2.bindings[0].tag, 0x82);
}

TEST(SnmpAgent, LongValuesUseLongFormLengths) {
  const str answer = snmp_answer(request(0, "public", 0xA0, {object({8}), object({4})}), "public", fake_values);
  EXPECT_EQ(hex(answer.left(4)), "30 82 01 06");
  response_read r = read_response(answer);
  ASSERT_EQ(r.bindings.size(), 2u);
  EXPECT_EQ(r.bindings[0].value, str('z', 200));
  EXPECT_EQ(r.bindings[1].value, str("abc"));
}

TEST(SnmpAgent, RefusedRequestsGetNoAnswer) {
  struct {
    str packet;
    const char* log;
  } cases[] = {
      {request(0, "private", 0xA0, {object({4})}), "Expecting SNMPv1 community"},
      {request(3, "public", 0xA0, {object({4})}), "Expecting SNMPv1 community"},
      {request(0, "publi", 0xA0, {object({4})}), "Expecting SNMPv1 community"},
      {request(0, "public", 0xA3, {object({4})}), "SNMP: Expecting GET (packet ignored)"},
      {bytes("31 00"), "SNMP: Not a SNMP PDU (packet ignored)"},
      {bytes("30"), "SNMP: Not a SNMP PDU (packet ignored)"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(snmp_answer(c.packet, "public", fake_values).empty()) << c.log;
    EXPECT_TRUE(logged(c.log)) << c.log;
  }
  // An empty community setting answers nobody.
  EXPECT_TRUE(snmp_answer(request(0, "", 0xA0, {object({4})}), "", fake_values).empty());
}

TEST(SnmpAgent, CutOrCorruptedDatagramsAreReadWithinBounds) {
  const str good = request(0, "public", 0xA0, {object({4}), object({1, 2})});
  for (int n = 0; n < good.length(); ++n) {
    const str answer = snmp_answer(good.left(n), "public", fake_values);
    if (!answer.empty()) {
      EXPECT_EQ(read_response(answer).pdu, 0xA2);
    }
  }
  for (int i = 0; i < good.length(); ++i) {
    for (int b : {0x00, 0x7F, 0x80, 0x84, 0xFF}) {
      str bad = good;
      bad.set_at(i, static_cast<char>(b));
      snmp_answer(bad, "public", fake_values);
    }
  }
}

TEST(SnmpAgent, IntegerContents) {
  struct {
    int32_t value;
    const char* hex;
  } ints[] = {{127, "7F"}, {128, "00 80"}, {0, "00"}, {-1, "FF"}, {-129, "FF 7F"}, {-128, "80"},
              {65535, "00 FF FF"}, {INT32_MIN, "80 00 00 00"}};
  for (const auto& c : ints) EXPECT_EQ(hex(snmp_integer_content(c.value)), c.hex) << c.value;
  EXPECT_EQ(hex(snmp_unsigned_content(0)), "00");
  EXPECT_EQ(hex(snmp_unsigned_content(255)), "00 FF");
  EXPECT_EQ(hex(snmp_unsigned_content(0xFFFFFFFFu)), "00 FF FF FF FF");
  EXPECT_EQ(hex(snmp_unsigned_content(0x7FFFFFFFu)), "7F FF FF FF");
}

TEST(SnmpAgent, TrustedSources) {
  const str v4a = ip_from_text("192.168.1.77"), v4b = ip_from_text("10.0.0.5"), v4c = ip_from_text("10.0.0.6");
  const str v6 = ip_from_text("fe80::1"), zeros6(static_cast<char>(0), 16);
  struct {
    const char* list;
    str source;
    bool trusted;
  } cases[] = {
      {"", v4a, false},
      {"192.168.1.0/24 10.0.0.5", v4a, true},
      {"192.168.1.0/24\t10.0.0.5", v4b, true},
      {"192.168.1.0/24 10.0.0.5", v4c, false},
      {"10.0.0.5/33", v4b, true},
      {"10.0.0.5/33", v4c, false},
      {"10.0.0.0/x", v4c, false},
      {"10.0.0.0/", v4c, false},
      {"0.0.0.0/0", v4c, true},
      {"0.0.0.0/0", v6, false},
      {"0.0.0.0/0", zeros6, false},
      {"fe80::/10", v6, true},
      {"fe80::/10", v4a, false},
      {"fe80::1", v6, true},
      {"nonsense", ip_from_text("0.0.0.0"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(snmp_trusted_source(c.source, c.list), c.trusted) << c.list;
}

TEST(SnmpAgent, InterfaceCountersLeaveOutLoopbackAndWrap) {
  const str dev =
      "Inter-|   Receive                            |  Transmit\n"
      " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets\n"
      "    lo:  900 9 0 0 0 0 0 0  900 9 0 0 0 0 0 0\n"
      "  eth0: 4294967295 20 1 0 0 0 0 3  700 7 0 0 0 0 0 0\n"
      "  eth1: 2 5 0 0 0 0 0 0  1 2 0 0 0 0 0 0\n";
  EXPECT_EQ(snmp_interface_counters(dev, 0), 1u);  // wraps modulo 2^32
  EXPECT_EQ(snmp_interface_counters(dev, 1), 25u);
  EXPECT_EQ(snmp_interface_counters(dev, 7), 3u);
  EXPECT_EQ(snmp_interface_counters(dev, 8), 701u);
  EXPECT_EQ(snmp_interface_counters(dev, 15), 0u);
  EXPECT_EQ(snmp_interface_counters(dev, 40), 0u);
}

// The phone's counts as a status source gives them.
struct fake_status : snmp_status_source {
  bool identity_registered(int index) override { return index == 1; }
  int registered_count() override { return 1; }
  int received_packets() override { return 3; }
  int pending_packets() override { return 4; }
  int sip_connections() override { return 5; }
  int http_connections() override { return 6; }
  int https_connections() override { return 7; }
  int xml_connections() override { return 8; }
  int subscriptions() override { return 9; }
  int dialog_subscriptions() override { return 10; }
};

struct recording_link : lpcp_link {
  std::vector<str> sent;
  int cseq = 7;
  void send(const str& message) override { sent.push_back(message); }
  int next_cseq() override { return cseq++; }
};

TEST(SnmpAgent, PhoneObjectsGoBackThroughLidToTrustedSourcesOnly) {
  settings store;
  store.reset_to_defaults(str());
  store.set_value(sid::snmp_community, str("public"));
  store.set_value(sid::snmp_trusted_addresses, str("127.0.0.0/8"));
  store.set_value(sid::uboot_version, str("U1"));
  fake_status status;
  recording_link lid;
  snmp_agent agent(store, status, lid);

  const str get = request(0, "public", 0xA0, {object({3, 2}), object({3, 1}), object({4}), object({5}), object({12}),
                                              object({13}), object({15})});
  agent.on_packet(get, host_port(ip_from_text("127.0.0.1"), 4000));
  ASSERT_EQ(lid.sent.size(), 1u);
  const str message = lid.sent[0];
  EXPECT_TRUE(message.starts_with(str("TUNNEL UDP PDU")));
  const str headers = message_headers(message);
  EXPECT_EQ(str::header_value(headers, str("Name")), str("SNMP"));
  EXPECT_EQ(str::header_value(headers, str("Remote")), str("127.0.0.1:4000"));
  EXPECT_EQ(str::header_value(headers, str("CSeq")), str("7"));
  response_read r = read_response(message_body(message));
  ASSERT_EQ(r.bindings.size(), 7u);
  EXPECT_EQ(hex(r.bindings[0].value), "01");
  EXPECT_EQ(hex(r.bindings[1].value), "00");
  EXPECT_EQ(r.bindings[2].value, str("qelt456-SIP 5.2.6.14.3 U1"));
  EXPECT_EQ(hex(r.bindings[3].value), "01");
  EXPECT_EQ(r.bindings[4].value, str("in: 3 out: 4"));
  EXPECT_EQ(r.bindings[5].value, str("con: 5 http: 6 https: 7 xml: 8"));
  EXPECT_EQ(r.bindings[6].value, str("sub: 9 dialog: 10 www: 0"));

  agent.on_packet(get, host_port(ip_from_text("192.0.2.1"), 4000));
  EXPECT_EQ(lid.sent.size(), 1u);
  EXPECT_TRUE(logged("SNMP: Received packet from non-trusted source 192.0.2.1"));
  store.store_timer.stop();
}

}  // namespace
