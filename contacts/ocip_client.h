#pragma once
// The OCI-P directory client; its tunnel through lid is named "OCIP 1".

#include "core/str.h"

class ocip_client {
 public:
  // Data that arrived on the tunnel.
  void on_receive(const str& data);
  // lid closed the tunnel.
  void close();
  // Some identity uses the OCI-P directory.
  bool is_configured() const;
};
