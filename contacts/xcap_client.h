#pragma once
// The XCAP phone-book sync client.

class XcapClient {
 public:
  void ActiveIdentityChanged(int identity_index);
};
