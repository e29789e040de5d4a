#pragma once
// What the files of lid's DHCP client share: the findings of one answer,
// the message builder and the option readers.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"
#include "lid/dhcp.h"

constexpr int kDhcpDiscover = 1;
constexpr int kDhcpOffer = 2;
constexpr int kDhcpRequest = 3;
constexpr int kDhcpDecline = 4;
constexpr int kDhcpAck = 5;
constexpr int kDhcpNak = 6;
constexpr int kDhcpInform = 8;

// The frame's Ethernet, IPv4 and UDP headers in front of the payload.
constexpr int kDhcpFrameHeader = 42;
// The fixed BOOTP part in front of the options (magic cookie included).
constexpr int kBootpLength = 236;

// Sends the current message; the retransmission and t1 callback.
void dhcp_transmit(dhcp_client& c);
void dhcp_show_progress(const dhcp_client& c);
// True when a new discovery was started.
bool dhcp_handle_nak(dhcp_client& c);
// The renewal REQUEST and the lease timers (t1 = lease / 2, t2 = 7/8).
void dhcp_arm_lease(dhcp_client& c, uint32_t lease, bool t1_only);
// No single timer runs longer than a day: a longer rest is re-armed.
void dhcp_t1_timer(dhcp_client& c, uint32_t rest);
void dhcp_t2_timer(dhcp_client& c, uint32_t rest);
void dhcp_t2_elapsed(dhcp_client& c);
// True when the text holds more than one ':'.
bool is_ipv6_text(const str& text);

struct dhcp_findings {
  uint32_t lease = 600;
  str subnet_mask, router, dns_server1, dns_server2;
  str host_name, domain, sip_servers, time_server;
  str vendor_update_server, vendor_update_file, vendor_vlan_id, vendor_vlan_priority;
  str tftp_server, boot_file, vlan_id, vlan_priority;
  str cert_part[5];
};

// ---- message format ----
// The option lists of dhcp_options_on_ip_aquire and dhcp_options_on_inform,
// read once.
const list<unsigned char>& dhcp_acquire_codes();
const list<unsigned char>& dhcp_inform_codes();
void dhcp_forget_codes();
str dhcp_option_tlv(int code, const str& value);
uint16_t ip_header_checksum(const str& bytes);
// A whole frame. The id record is drawn when empty; the client address is
// dotted text or empty.
str dhcp_build_message(const dhcp_client& c, int type, str& id_record, const str& host_name,
                       const str& client_address);
bool dhcp_send_raw(const str& frame, int fd);
int dhcp_random_between(int a, int b);
// The value of the first option with the code (options from the cookie).
str dhcp_option_value(int code, const str& options);

// ---- options ----
void dhcp_parse_options(const str& options, const list<unsigned char>& accepted, dhcp_findings& findings);
// One DNS-form name at `position`; false for a name that cannot be read.
bool dhcp_decode_name(const str& options, int position, str& name, int& next);
str dhcp_option_text(const str& options, int start, int length);
// Printable text that may be handed on in a settings file.
bool dhcp_text_ok(const str& text);
void dhcp_apply_update_vlan(const dhcp_findings& findings);
// `leased`: the address the exchange was given (empty after a DHCPINFORM).
void dhcp_apply_network(const dhcp_findings& findings, const str& leased);
// A renewal's new gateway, DNS and NTP servers replace the old ones.
void dhcp_apply_renewal(const dhcp_findings& findings);
// The TR-069 gateway parameters of option 125 in the parameter map.
bool tr69_set_line_content(const str& path, const str& line, str& map);
void tr69_set(const str& path, const str& value, str& map);
