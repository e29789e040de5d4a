// The function key a new call is bound to, and the shared-line keys the
// stack's appearance events are mapped to.

#include <functional>

#include "gui_fixture.h"

namespace {

class line_keys : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    store->set_array_all(aid::fkey, "none");
    set(aid::user_name, 1, "100");
    set(aid::user_host, 1, "pbx.example.com");
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
    gui->identities_component().identities[1].address = "sip:300@other.example.com";
  }
  void key(int k, const char* definition, const char* identity = "1") {
    set(aid::fkey, k, definition);
    set(aid::fkey_context, k, identity);
  }
  void bind(int k) {
    line_status c(&gui->calls_component());
    c.id = ++ids_;
    c.line_key = k;
    gui->calls_component().channels.push_back(c);
  }
  void shared_line() {
    set(aid::user_shared_line, 1, "on");
    set(aid::user_server_type, 1, "broadsoft");
  }
  int ids_ = 0;
};

}  // namespace

TEST_F(line_keys, FreeKeyForANewCall) {
  struct {
    const char* name;
    std::function<void()> setup;
    int key;
  } cases[] = {
      {"none", [] {}, -1},
      {"the second line key when the first is bound",
       [this] {
         key(2, "line");
         key(5, "line");
         bind(2);
       },
       5},
      {"a line key with a value serves the search",
       [this] { key(3, "line 200"); }, 3},
      {"dest keys never serve", [this] { key(1, "dest 200"); }, -1},
      {"a key without a type serves", [this] { key(4, ""); }, 4},
      {"another identity's line key",
       [this] {
         key(1, "line", "2");
         key(6, "line");
       },
       6},
      {"a line key on a shared line",
       [this] {
         shared_line();
         key(0, "line");
         key(1, "mult");
       },
       1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->set_array_all(aid::fkey, "none");
    store->set_array_all(aid::fkey_context, "active");
    set(aid::user_shared_line, 1, "off");
    gui->calls_component().channels.clear();
    c.setup();
    EXPECT_EQ(gui->keys_component().find_line_key(str(), str()), c.key);
  }
}

TEST_F(line_keys, HeldSharedLineKeyIsSkipped) {
  shared_line();
  key(0, "mult");
  key(1, "mult");
  key(2, "mult");
  gui->keys_component().key_dialog_states[0].state = monitor_state::held;
  bind(1);
  EXPECT_EQ(gui->keys_component().find_line_key(str(), str()), 2);
  EXPECT_TRUE(logged("Shared line key skipped because state is 3"));
  // For a call's address the idle, unbound key of the identity answers.
  EXPECT_EQ(gui->keys_component().find_line_key(str(), "sip:100@pbx.example.com"), 2);
}

TEST_F(line_keys, FreeLineKeyWantsAnEmptyValue) {
  key(0, "line 200");
  key(1, "line");
  bind(1);
  key(2, "line");
  EXPECT_EQ(gui->keys_component().free_line_key(), 2);
  gui->calls_component().channels.clear();
  EXPECT_EQ(gui->keys_component().free_line_key(), 1);
}

TEST_F(line_keys, KeysForACallsAddresses) {
  set(sid::ip_adr, "192.0.2.7");
  key(0, "line", "2");
  key(1, "line", "1");
  key(3, "dest 400");
  EXPECT_EQ(gui->keys_component().find_line_key(str(), "sip:100@pbx.example.com"), 1);
  // The phone's own address: the identity with the same user part.
  EXPECT_EQ(gui->keys_component().find_line_key(str(), "sip:300@192.0.2.7"), 0);
  // A dest key dials the caller: its own key, unless a call is on it.
  EXPECT_EQ(gui->keys_component().find_line_key("sip:400@pbx.example.com", str()), 3);
  EXPECT_EQ(gui->keys_component().find_line_key("<sip:400@pbx.example.com>;tag=1", str()), 3);
  // Bound, it leaves the call to the free line key of the current identity.
  bind(3);
  EXPECT_EQ(gui->keys_component().find_line_key("sip:400@pbx.example.com", str()), 1);
  // The remote address is the fallback of the local one.
  gui->calls_component().channels.clear();
  EXPECT_EQ(gui->keys_component().find_line_key("sip:400@pbx.example.com", "sip:900@nowhere.example.com"), 3);
  EXPECT_EQ(gui->keys_component().find_line_key("sip:400@elsewhere.example.com", str()), 1);
}

TEST_F(line_keys, KeyByTypeAndUri) {
  key(0, "blf sip:200@pbx.example.com");
  key(1, "blf 200");
  key(2, "blf sip:200@other.example.com");
  key(3, "presence sip:300@pbx.example.com");
  EXPECT_EQ(gui->keys_component().find_fkey_by_type_and_uri("blf", "sip:200@other.example.com"), 2);
  // Only the user matches: the last such key.
  EXPECT_EQ(gui->keys_component().find_fkey_by_type_and_uri("blf", "sip:200@third.example.com"), 2);
  EXPECT_EQ(gui->keys_component().find_fkey_by_type_and_uri("presence", "sip:200@pbx.example.com"), -1);
}

TEST_F(line_keys, SharedLineUris) {
  key(1, "line 200");
  key(3, "mult 200");
  key(4, "mult sip:a%20b@pbx.example.com:5070");
  key(12, "mult 500");
  EXPECT_EQ(gui->shared_line_uris("sip:200@PBX.example.com"), "3");
  EXPECT_EQ(gui->shared_line_uris("sip:a%20b@pbx.example.com:5070"), "4");
  EXPECT_EQ(gui->shared_line_uris("sip:a%20b@pbx.example.com"), "");
  // P1 to P12 only.
  EXPECT_EQ(gui->shared_line_uris("sip:500@pbx.example.com"), "");
}
