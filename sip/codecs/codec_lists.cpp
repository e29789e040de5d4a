// The default codec lists of the identities.

#include "sip/codecs/codec_lists.h"

#include "settings/settings.h"
#include "sip/codecs/codecs.h"

void reset_codec_priority_lists(settings& set, int) {
  const str defaults = default_codec_priority_list();
  for (int identity = 1; identity <= kIdentityCount; ++identity) {
    if (!set.get_array_value(aid::codec_priority_list, identity).trim().empty()) continue;
    set.set_array_value(aid::codec_priority_list, identity, defaults);
    set.mark_array_default(aid::codec_priority_list, identity);
  }
}
