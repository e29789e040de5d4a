// Dialog information composed for the bosses whose calls an "ocs"
// identity handles, with its refresh while a confirmed call exists.

#include "core_fixture.h"
#include "xml/xml_test_util.h"

namespace {

// The fixture turns identity 0 into an "ocs" identity and builds call legs handled for a boss.
// Tests publish by the leg's Call-ID and then inspect the entry kept per boss, or compose the
// document directly.
class BossPublication : public SipCoreTest {
 protected:
  void SetUp() override {
    SipCoreTest::SetUp();
    store->set_array_value(aid::user_server_type, 1, str("ocs"));
  }
  // The returned reference is the leg inside the stack, so a test can change its state between two
  // publications. The short call_id is what publish_dialog_info_for_boss looks up, not the
  // sip_call_id with its host part.
  connection& boss_leg(const char* call_id, dialog_phase state, const char* boss = "sip:boss@example.com") {
    connection& leg = stack->connections.add_new();
    leg.call_id = str(call_id);
    leg.sip_call_id = str(call_id) + "@127.0.0.1";
    leg.identity = 0;
    leg.on_behalf_of = str(boss);
    leg.dialog_state = state;
    leg.local_party = from_to_spec(str("<sip:100@127.0.0.1>;tag=l1"));
    leg.remote_party = from_to_spec(str("<sip:caller@example.com>;tag=r1"));
    return leg;
  }
  PublishDlgInfoBoss& publisher() { return stack->registrations[0].boss_publication; }
  // Looked up afresh on each use and null without an entry, hence the ASSERT_NE before each
  // access.
  const PublishDialogInfoForBoss* entry() { return publisher().entry(str("sip:boss@example.com")); }
};

}  // namespace

TEST_F(BossPublication, ConfirmedCallsKeepTheRefreshRunning) {
  connection& leg = boss_leg("1", dialog_phase::confirmed);
  leg.watched_entity = str("sip:someone@example.com");
  stack->publish_dialog_info_for_boss(str("1"));
  ASSERT_NE(entry(), nullptr);
  EXPECT_TRUE(entry()->timer.armed());
  // The publication lasts 600 s and is renewed after 480 s, which leaves 120 s before it runs out.
  EXPECT_EQ(entry()->timer.remainingMs(), 480000);
  EXPECT_TRUE(leg.watched_entity.empty());  // reported once in full

  const str publication = PublishDlgInfoBoss::ComposePublication(*stack, str("sip:boss@example.com"), 0, 0,
                                                                 str("sip:boss@example.com"));
  EXPECT_WELL_FORMED(publication);
  // The text is matched byte for byte, including the run of spaces before version.
  EXPECT_NE(S(publication).find("expires=\"600\" ><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" "
                                "xmlns:sa=\"urn:ietf:params:xml:ns:sa-dialog-info\"                         "
                                "version=\"13\" state=\"full\" entity=\"sip:boss@example.com\"><dialog id="),
            std::string::npos)
      << S(publication);
  EXPECT_NE(S(publication).find("</dialog-info></publication>"), std::string::npos);

  // The timer composes again after 480 s while the call lasts.
  advance(480000);
  // The full 480 s remaining right after 480 s have passed show that the timer fired and was armed
  // again.
  ASSERT_NE(entry(), nullptr);
  EXPECT_EQ(entry()->timer.remainingMs(), 480000);

  // The last confirmed call ends: the timer stops and the version is 0.
  leg.dialog_state = dialog_phase::terminated;
  stack->publish_dialog_info_for_boss(str("1"));
  ASSERT_NE(entry(), nullptr);
  EXPECT_FALSE(entry()->timer.armed());
  EXPECT_EQ(entry()->version, 0);
  const str ended = PublishDlgInfoBoss::ComposePublication(*stack, str("sip:boss@example.com"), 0, 0, str("x"));
  // An expiry of 0 ends a publication, so no dialog document goes along with it.
  EXPECT_NE(S(ended).find("expires=\"0\" ></publication>"), std::string::npos) << S(ended);
  EXPECT_EQ(S(ended).find("dialog-info"), std::string::npos);

  // The entry outlives its last call, as checked above; Reset is what drops it.
  publisher().Reset();
  EXPECT_EQ(publisher().count(), 0);
}

// Each leg is confirmed and misses just one condition, so that condition must be what stops it.
// The entry count has to stay 0 throughout, also for an unknown Call-ID.
TEST_F(BossPublication, OnlyPublicOcsLegsWithABoss) {
  connection& priv = boss_leg("1", dialog_phase::confirmed);
  priv.retarget_private = 1;
  stack->publish_dialog_info_for_boss(str("1"));
  connection& no_boss = boss_leg("2", dialog_phase::confirmed, "");
  stack->publish_dialog_info_for_boss(str("2"));
  stack->publish_dialog_info_for_boss(str("unknown"));
  EXPECT_EQ(publisher().count(), 0);

  store->set_array_value(aid::user_server_type, 1, str("default"));
  // This leg is public and has a boss; the server type "default" is the one thing against it.
  boss_leg("3", dialog_phase::confirmed);
  stack->publish_dialog_info_for_boss(str("3"));
  EXPECT_EQ(publisher().count(), 0);
  (void)no_boss;
}

TEST_F(BossPublication, EntitiesAreEscaped) {
  boss_leg("1", dialog_phase::confirmed, "sip:a&b@example.com");
  // The address is passed in raw and must be escaped exactly once: & becomes &amp;.
  const str publication = PublishDlgInfoBoss::ComposePublication(*stack, str("sip:a&b@example.com"), 0, 3,
                                                                 str("sip:a&b@example.com"));
  EXPECT_WELL_FORMED(publication);
  EXPECT_NE(S(publication).find("version=\"3\""), std::string::npos);
  EXPECT_NE(S(publication).find("entity=\"sip:a&amp;b@example.com\""), std::string::npos) << S(publication);
}
