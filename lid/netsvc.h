#pragma once
// lid's network services as the process and link code uses them: the
// interface, raw sockets, ICMP and capture, 802.1X, LLDP-MED, the DHCP
// client, the address-conflict check, the update and its prompts.

#include "lid/dhcp.h"
#include "lid/eapol.h"
#include "lid/ipv4_check.h"
#include "lid/lldp.h"
#include "lid/netif.h"
#include "lid/prompts.h"
#include "lid/raw_socket.h"
#include "lid/update.h"

// The runtime setting mac: the boot environment's ethaddr, else eth0's own
// address where lid owns the network, else a fixed stand-in.
void init_mac_setting();
