#pragma once
// The XCAP phone-book sync client.

#include "core/str.h"

class XcapClient {
 public:
  void ActiveIdentityChanged(int identity_index);
  // A NOTIFY said that the directory document with this content id changed.
  void OnNotify(const str& content_id, int identity_index);
  // The active identity's server type selects the XCAP phone-book exchange.
  bool IsActive() const;
};
