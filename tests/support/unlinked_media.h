#pragma once
// A media interface on no lid connection, for fakes that record some
// requests: whatever they do not override is dropped, as it is while lid
// is not connected.

#include "core/lpcp_link.h"
#include "device/media_interface.h"
#include "settings/settings.h"

// The link and store, made before the interface that refers to them.
struct unlinked_media_parts {
  struct dropped_link : lpcp_link {
    void send(const str&) override {}
    int next_cseq() override { return 0; }
  };
  dropped_link link;
  settings store;
};

class unlinked_media : private unlinked_media_parts, public MediaLpcp11 {
 public:
  unlinked_media() : MediaLpcp11(link, store) {}
};
