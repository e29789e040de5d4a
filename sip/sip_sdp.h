#pragma once
// Names and lookups of the SDP of call legs.

#include "core/str.h"

class sip_config;

// n bytes from the CSPRNG, none of them 0x00 or 0xFF (SRTP keys).
str random_nonzero_bytes(int n);
// The display name of the codec table's row for a "pt:ENCODING" item (the
// row with that payload number and encoding name); empty when none.
str codec_display_name(const str& item);
// "active", "passive", "actpass", "holdconn" for 1 to 4; empty otherwise.
const char* media_setup_name(int role);
// "new", "existing" for 1 and 2; empty otherwise.
const char* media_connection_name(int mode);
// The identity's media transport offer: "tcp" 2, "udp" 1, anything else 3.
int get_media_transport_offer(const sip_config& config, int identity);
// The identity's TCP setup offer: "passive" 2, "any" 3, anything else 1.
int get_media_setup_offer(const sip_config& config, int identity);
