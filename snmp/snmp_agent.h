#pragma once
// The SNMP agent; its requests arrive through lid's tunnel "SNMP".
//
// It answers SNMPv1 and SNMPv2c GetRequest and GetNextRequest PDUs from
// trusted sources with the phone's status objects under
// 1.3.6.1.2.1.15349.2: tables .1.n (received counters), .2.n (sent
// counters) and .3.n (identity registered), scalars .4 to .15.

#include <cstdint>
#include <functional>

#include "core/ip.h"
#include "core/lpcp_link.h"
#include "core/str.h"

class settings;

// True when the address (4 or 16 bytes) matches an entry of the list
// (entries separated by blanks, tabs, CR or LF: an address, or an address
// "/" a decimal prefix length).
bool snmp_trusted_source(const str& address, const str& list);

// One object's value: a BER tag (02 INTEGER, 04 OCTET STRING, 41
// Counter32) and its content bytes.
struct snmp_value {
  int tag = 0;
  str content;
};

// Gives the value of object x (index y, 0 for a scalar); false when the
// object does not exist.
using snmp_value_source = std::function<bool(int x, int y, snmp_value& value)>;

// The content bytes of a BER INTEGER (minimal two's complement) and of an
// unsigned 32-bit number (Counter32).
str snmp_integer_content(int32_t value);
str snmp_unsigned_content(uint32_t value);

// Counter column c (from 0) of /proc/net/dev summed over every interface but lo,
// modulo 2^32.
uint32_t snmp_interface_counters(const str& dev_text, int column);
uint32_t snmp_interface_counters(int column);

// The response to one datagram, or empty when it gets none (its reason is
// logged).
str snmp_answer(const str& packet, const str& community, const snmp_value_source& values);

// The live figures of the status objects, as the phone counts them.
class snmp_status_source {
 public:
  virtual ~snmp_status_source() = default;
  // Identity index 0 to 11 is registered.
  virtual bool identity_registered(int index) = 0;
  // Registrations held.
  virtual int registered_count() = 0;
  // SIP packets received and waiting to be sent.
  virtual int received_packets() = 0;
  virtual int pending_packets() = 0;
  // Open SIP connections.
  virtual int sip_connections() = 0;
  // Open HTTP, HTTPS and push connections of the web server.
  virtual int http_connections() = 0;
  virtual int https_connections() = 0;
  virtual int xml_connections() = 0;
  // SIP subscriptions and dialog subscriptions.
  virtual int subscriptions() = 0;
  virtual int dialog_subscriptions() = 0;
  // Entries added to the call lists since start.
  virtual int call_list_entries_added() { return 0; }
};

// The agent of the running phone: reads its settings and status source and
// answers through lid's tunnel.
class snmp_agent {
 public:
  snmp_agent(settings& store, snmp_status_source& status, lpcp_link& lid);
  snmp_agent(const snmp_agent&) = delete;
  snmp_agent& operator=(const snmp_agent&) = delete;

  // One datagram of the tunnel "SNMP"; untrusted sources get no answer.
  void on_packet(const str& packet, const host_port& source);
  // The phone's own objects.
  bool value(int x, int y, snmp_value& value);

 private:
  settings& store_;
  snmp_status_source& status_;
  lpcp_link& lid_;
};
