#pragma once
// lid's network interface: the device in use, lid's MAC address, the
// addresses and routes it sets by ioctl, the VLAN interface and the ICMP
// redirect switch. Where lid may not touch the network (a host's own,
// platform/network.h) the ioctls are logged and skipped.

#include "core/str.h"

// "eth0", or "eth0.<vlan>" once setup_vlan_interface made a VLAN device.
extern str network_device;

// lid's MAC address: 6 bytes, zero until set_placeholder_address read it.
const unsigned char* lid_mac();
void set_lid_mac(const unsigned char mac[6]);

// Brings the interface up (flags | 0x63) with the placeholder address
// 192.0.2.77, netmask 0.0.0.0 and broadcast 255.255.255.255, then reads
// its MAC address. Stops at the first failing step.
void set_placeholder_address(const str& name);
// IPv4 address, netmask, broadcast (address | ~netmask) and, unless the
// gateway is "0.0.0.0", a default route through it. Failures are ignored.
void dhcp_configure_interface(const str& address, const str& netmask, const str& gateway, const str& name);
// IPv6 address with its prefix and, unless the gateway is "::", the
// prefix route (through the gateway when it is not empty).
void configure_interface_ipv6(const str& address, int prefix, const str& gateway, const str& name);
// Four bytes: each '.'-field through the decimal parser, modulo 256; a
// missing field gives 0.
str ipv4_text_to_bytes(const str& text);
// The interface's IPv4 address as dotted text; "0.0.0.0" on failure.
str interface_address(const str& name);
// The interface's hardware address; false when it cannot be asked.
bool interface_mac(const str& name, unsigned char out[6]);
// The interface index; 0 when it cannot be asked.
int interface_index(const str& name);
// The broadcast address of an address and netmask (4 bytes each).
str ipv4_broadcast(const str& address, const str& netmask);

// The VLAN of the stored LLDP policy, else of vlan_id and vlan_qos: eth0's
// address cleared, eth0.<id> created with the priority for every skb
// priority, and brought up. Nothing for an id of 0 or above 4094.
void setup_vlan_interface();
// The VLAN id and priority setup_vlan_interface would use (0 for none).
void vlan_choice(int& vlan, int& priority);
// accept_redirects of network_device off, then the ICMP socket opened.
void set_accept_redirects();
