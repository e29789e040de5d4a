// Default codec lists of the identities and the offers made from them.

#include <gtest/gtest.h>

#include "core/log.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/codecs/codec_lists.h"
#include "sip/codecs/codecs.h"

namespace {

std::string S(const str& s) { return std::string(s.view()); }

TEST(CodecLists, EmptyListsGetTheDefaultAndSetListsStay) {
  log_set_stderr(false);
  settings set;
  set.reset_to_defaults(str());
  set.set_array_value(aid::codec_priority_list, 1, "");
  set.set_array_value(aid::codec_priority_list, 3, "pcma,pcmu");
  set.set_array_value(aid::codec_priority_list, 12, "  ");
  set.set_array_value(aid::codec_size, 3, "30");
  reset_codec_priority_lists(set, 257);
  EXPECT_EQ(S(set.get_array_value(aid::codec_priority_list, 1)), S(default_codec_priority_list()));
  EXPECT_EQ(S(set.get_array_value(aid::codec_priority_list, 12)), S(default_codec_priority_list()));
  EXPECT_TRUE(set.array_is_default(aid::codec_priority_list, 12));
  EXPECT_EQ(S(set.get_array_value(aid::codec_priority_list, 3)), "pcma,pcmu");

  // Identities count from 0 here, elements from 1.
  EXPECT_EQ(S(getInternalSdpFmts(0, set)), "9 0 8 3 99 108 18 101");
  EXPECT_EQ(S(getInternalSdpFmts(2, set)), "8 0");  // no telephone-event in the list
  EXPECT_EQ(identity_ptime(set, 2), 30);
  set.set_array_value(aid::codec_size, 3, "25");
  EXPECT_EQ(identity_ptime(set, 2), 20);
  log_set_stderr(true);
}

}  // namespace
