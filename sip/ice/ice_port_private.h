#pragma once
// What the STUN and the TURN code of a media port share.

#include "core/ip.h"
#include "sip/ice/rtpport.h"

// The port's relay allocation is still waiting for its server.
bool ice_port_relay_pending(const rtp_port& port);
// Starts the port's relay allocations at the server; false without relay
// credentials.
bool ice_port_start_relay(rtp_port& port, const host_port& server);
// The port's STUN and relay results are in once nothing waits any more.
void ice_port_maybe_done(rtp_port& port);
