#pragma once
// Message waiting: the received messages and voice-message data per account.

class Mwi {
 public:
  Mwi() = default;
};
