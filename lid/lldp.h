#pragma once
// LLDP-MED (IEEE 802.1AB with ANSI/TIA-1057): the phone's advertisement,
// the voice network policy learnt from the switch, and the stored policy
// (/qeltconfig/lldp_settings.txt, four bytes: VLAN bits 11-8, VLAN bits
// 7-0, priority, DSCP) that takes effect at the next start.

#include <cstdint>

#include "core/str.h"
#include "lid/raw_socket.h"

class lldp_socket : public raw_socket {
 public:
  lldp_socket() = default;
  // EtherType 0x88CC towards the nearest-bridge address 01:80:C2:00:00:0E.
  explicit lldp_socket(const str& device);
};

// The process's one LLDP socket, always on the untagged eth0.
void lldp_open_socket(const str& device);
lldp_socket& lldp_global_socket();
int lldp_fd();

// The LLDPDU (without the Ethernet header) and its sending.
str lldp_build_advertisement(const raw_socket& socket);
void lldp_send_advertisement(const raw_socket& socket);
// The 24-bit network policy word of the advertisement.
uint32_t lldp_policy_word();
// The IPv4 address text of the device (of its VLAN device while a policy
// is stored); the placeholder address reads as "0.0.0.0".
str lldp_interface_address(const str& device);

// One received frame (Ethernet header included).
void lldp_receive(const str& frame);
// True when a System Capabilities TLV says router or bridge, or an
// LLDP-MED capabilities TLV says network connectivity device.
bool lldp_from_network_device(const str& frame);
bool lldp_policy_received();
// Forgets what this run learnt (tests).
void lldp_reset_state();

// The stored policy. Load: false (outputs untouched) for a missing or
// empty file; missing bytes count as 0.
bool lldp_load_settings(int& vlan, int& priority, int& dscp);
void lldp_save_settings(int vlan, int priority, int dscp);
void lldp_clear_settings();
// lldp_load_settings() read once and again only after the file changed:
// an inotify watch on its folder, read by the loop, reports changes; where
// no watch can be set the file is read on every call.
bool lldp_stored_policy(int& vlan, int& priority, int& dscp);
// Reads the file again at the next call (after lid itself wrote it).
void lldp_forget_stored_policy();
// The watch descriptor for the loop (-1 while there is no watch), and the
// reading of its events.
int lldp_stored_policy_watch_fd();
void lldp_stored_policy_watch_read();

// Policy restarts in a row: a policy that keeps changing restarts the
// phone at most this many times until one is confirmed.
constexpr int kLldpRestartLimit = 3;
int lldp_restart_count();
