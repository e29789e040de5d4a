#pragma once
// The syslog sender (UDP 514). Only what the settings store uses is
// declared so far.

#include "core/str.h"

class SyslogClient {
 public:
  void setServer(const str& name, int address_mode);
};
