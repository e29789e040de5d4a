#pragma once
// What the files of lid's DHCP client share: the client record, the
// findings of one answer, the message builder and the option readers.

#include <cstdint>

#include "core/list.h"
#include "core/str.h"
#include "lid/sockets.h"
#include "lid/timer_queue.h"

enum class dhcp_state : int {
  selecting = 0,   // DHCPDISCOVER sent, waiting for an offer
  requesting = 1,  // DHCPREQUEST sent, waiting for ACK or NAK
  bound = 2,       // a lease is held, or the address is static
  stopped = 3,     // acquisition ended without a lease
};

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

struct dhcp_client {
  dhcp_state state = dhcp_state::selecting;
  bool bound = false;
  int send_count = 0;
  int nak_count = 0;  // NAKs and declined leases since lid started
  int packet_fd = -1;
  int keep68_fd = -1;  // an ordinary UDP socket that keeps port 68 open
  int inform_fd = -1;
  bool inform_running = false;
  // A whole frame while selecting or requesting, the DHCP payload alone
  // while bound.
  str current;
  bool current_framed = false;
  str exchange_id;
  str inform_id;
  str inform_marker;
  str inform_message;
  str server_id;
  str leased;
  list<unsigned char> inform_copy;
  lid::timeout retransmit;
  lid::timeout t1;
  lid::timeout t2;
  lid::timeout inform_guard;
  lid::timeout inform_retransmit;
  udp port68;
};

dhcp_client& dhcp();
// Back to the record of a fresh start (tests).
void dhcp_reset();

// Sends the current message; the retransmission and t1 callback.
void dhcp_transmit();
void dhcp_show_progress();
// True when a new discovery was started.
bool dhcp_handle_nak();
// The renewal REQUEST and the lease timers (t1 = lease / 2, t2 = 7/8).
void dhcp_arm_lease(uint32_t lease, bool t1_only);
// No single timer runs longer than a day: a longer rest is re-armed.
void dhcp_t1_timer(uint32_t rest);
void dhcp_t2_timer(uint32_t rest);
void dhcp_t2_elapsed();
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
str dhcp_build_message(int type, str& id_record, const str& host_name, const str& client_address);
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
void dhcp_apply_network(const dhcp_findings& findings);
// A renewal's new gateway, DNS and NTP servers replace the old ones.
void dhcp_apply_renewal(const dhcp_findings& findings);
// The TR-069 gateway parameters of option 125 in the parameter map.
bool tr69_set_line_content(const str& path, const str& line, str& map);
void tr69_set(const str& path, const str& value, str& map);
