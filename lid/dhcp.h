#pragma once
// lid's DHCP client (RFC 2131, 2132): address acquisition at start-up over
// a link-level packet socket, lease renewal over UDP port 68 afterwards,
// and the DHCPINFORM of a static address.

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

// The client's record; lid's main loop owns the one client and hands it to
// the calls below. Its timers call back into it.
struct dhcp_client {
  dhcp_client() = default;
  dhcp_client(const dhcp_client&) = delete;
  dhcp_client& operator=(const dhcp_client&) = delete;
  ~dhcp_client();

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

// The whole start-up; true when the state is bound at its end (main then
// polls the port-68 socket).
bool dhcp_start(dhcp_client& c);
// One received packet: a whole Ethernet frame (framed) or the payload of a
// datagram from port 68. True when it was taken.
bool dhcp_handle_answer(dhcp_client& c, const str& packet, bool framed);
// True while a DHCPINFORM holds back the start of phoneapp.
bool dhcp_inform_pending(dhcp_client& c);
// The port-68 socket of the main loop; -1 when none.
int dhcp_fd(const dhcp_client& c);
