#pragma once
// The identities' questions answered for a phone whose tests never make
// them ask: addresses as given, no presence.

#include <utility>

#include "gui/identities/identities.h"

class quiet_identities_host : public gui_identities_host {
 public:
  str normalize_uri(const str& uri) override { return uri; }
  bool dnd_allowed(int) override { return false; }
  str identity_display_text(int) override { return str(); }
  list<std::pair<int, str>> ongoing_calls() override { return {}; }
  int load_config() override { return 0; }
};
