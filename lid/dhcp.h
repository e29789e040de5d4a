#pragma once
// lid's DHCP client (RFC 2131, 2132): address acquisition at start-up over
// a link-level packet socket, lease renewal over UDP port 68 afterwards,
// and the DHCPINFORM of a static address.

#include "core/str.h"

// The whole start-up; true when the state is bound at its end (main then
// polls the port-68 socket).
bool dhcp_start();
// One received packet: a whole Ethernet frame (framed) or the payload of a
// datagram from port 68. True when it was taken.
bool dhcp_handle_answer(const str& packet, bool framed);
// True while a DHCPINFORM holds back the start of phoneapp.
bool dhcp_inform_pending();
// The port-68 socket of the main loop; -1 when none.
int dhcp_fd();
