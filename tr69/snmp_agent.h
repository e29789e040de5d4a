#pragma once
// The SNMP agent; its requests arrive through lid's tunnel "SNMP".

#include "core/ip.h"
#include "core/str.h"

void snmp_agent_on_packet(const str& packet, const host_port& source);
