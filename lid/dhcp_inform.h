#pragma once
// The DHCPINFORM of a static IPv4 address: prepared at start-up, sent when
// phoneapp is about to start, repeated every 2 seconds for at most 30.

#include "core/list.h"

struct dhcp_client;

// Prepares (codes given), sends again (resend) or starts (start) the
// DHCPINFORM; see dhcp_inform.cpp.
void dhcp_inform(dhcp_client& c, const list<unsigned char>& codes, bool resend, bool start);
// Its answer arrived: timers stopped, socket closed.
void dhcp_inform_answered(dhcp_client& c);
