// Speed-dial keys: the DTMF text of a key's value goes with the call it
// places and is generated once the call connects.

#include "gui_fixture.h"
#include "support/unlinked_media.h"

namespace {

class generated_keys_media : public unlinked_media {
 public:
  void GenerateKeys(const str& keys) override { generated.push_back(keys); }
  list<str> generated;
};

class fkey_speed : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->identities[0].address = "sip:100@pbx.example.com";
    set(sid::outgoing_identity, "1");
    saved_ = media_interface;
    media_interface = &media;
  }
  void TearDown() override {
    media_interface = saved_;
    gui_test::TearDown();
  }
  generated_keys_media media;

 private:
  MediaInterface* saved_ = nullptr;
};

}  // namespace

TEST_F(fkey_speed, DtmfTextIsGeneratedOnceTheCallConnects) {
  struct {
    const char* value;
    const char* keys;  // generated after the answer; null: none
  } cases[] = {
      {"speed <sip:120@pbx.example.com>;dtmf=1,2", "1^^^^^^^^^^2"},
      {"speed <sip:120@pbx.example.com>;dtmf=12a#", "12#"},
      {"speed <sip:120@pbx.example.com>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    media.generated.clear();
    set(aid::fkey, 0, c.value);
    gui->handle_fkey("P1", true);
    gui_object::channel_iterator placed = gui->find_channel(line_status::calling);
    ASSERT_TRUE(placed.valid());
    int id = placed->id;
    EXPECT_TRUE(media.generated.empty());  // nothing before the answer
    gui->if_connected(str(id, 0), 0, 1);
    if (c.keys == nullptr) {
      EXPECT_TRUE(media.generated.empty());
    } else {
      ASSERT_EQ(media.generated.count(), 1);
      EXPECT_EQ(media.generated.front(), c.keys);
    }
    // A later report of the same call does not send them again.
    gui->if_connected(str(id, 0), 0, 1);
    EXPECT_LE(media.generated.count(), 1);
    gui->delete_channels(line_status::connected, 3);
  }
}

TEST_F(fkey_speed, IncompleteNumberOpensNumberEntryWithoutTheDtmfText) {
  set(aid::fkey, 0, "speed 120;number=incomplete;dtmf=9");
  gui->handle_fkey("P1", true);
  EXPECT_FALSE(gui->find_channel(line_status::calling).valid());
  gui_object::channel_iterator entry = gui->find_channel(line_status::offhook);
  ASSERT_TRUE(entry.valid());
  EXPECT_TRUE(entry->post_connect_keys.empty());
  EXPECT_TRUE(logged("Ignoring DTMF parameter of speed dial number 120"));
}
