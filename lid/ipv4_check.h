#pragma once
// IPv4 address-conflict checks of lid (ARP duplicate-address detection by
// the IPv4Monitor on lid's own timer queue), the defence of the address
// until phoneapp takes it over, and the wait after a conflict on a static
// address.

#include "core/str.h"

class IPv4Monitor;

// True when a conflict was found or the address is not valid; false when
// none was, the check is off (ipv4_conflict_detection) or the monitor
// could not start.
bool ipv4_conflict_check(const str& address);
bool ipv4mon_run(const str& address, bool detect_only);
void ipv4mon_on_state(IPv4Monitor* monitor);
void ipv4mon_show(const str& text1, const str& value1, const str& text2, const str& value2);
// 25 to 35 seconds serving 802.1X and LLDP: the key 'g' ends the wait,
// 'h' or the time-out end lid.
void ipv4_conflict_wait();

IPv4Monitor& lid_ipv4_monitor();
int ipv4_monitor_fd();
void ipv4_monitor_read();
void ipv4_monitor_stop();
