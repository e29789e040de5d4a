#pragma once
// Per-identity state of the presence publication, and the bits of the
// presence subscriptions the stack keeps.

#include "Common/eventloop/timer.h"
#include "core/str.h"

// The identity's PUBLISH state (its Call-ID and CSeq are the registration
// record's publish_sequence).
struct presence_publication {
  str etag;     // last SIP-ETag granted
  str expires;  // Expires of the last 2xx, as text
  str status;   // status text of the last PUBLISH sent
  timeout timer;  // refresh

  void forget() {
    etag = str();
    status = str();
  }
};

// The refresh delay in seconds for a granted Expires text: five seconds
// before it runs out, half of it when it is that short (at least 1 s);
// an absent or unreadable value counts as the 3600 s asked for.
unsigned presence_refresh_seconds(const str& expires);

// The HTTP target of the presence server from the setting
// user_presence_host: its scheme, host, port and path; without a host the
// outbound proxy (before any ';'), then the identity's host; without a
// path "/softphone/setpresence".
str presence_post_target(const str& setting, const str& outbound, const str& host);
