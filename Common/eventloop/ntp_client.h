#pragma once
// The NTP client. Only what the settings store uses is declared so far.

#include "core/str.h"

class ntp_client {
 public:
  void set_server(const str& name);
};
