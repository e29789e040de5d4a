#pragma once
// The TR-069 client.

class tr69 {
 public:
  // Set while the client changes parameters.
  int tr69_settings_pending = 0;
};
