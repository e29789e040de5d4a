// Call channels: allocation and its limits, the lookups, counts and
// deletion.

#include "gui_fixture.h"

namespace {

// Puts calls into the GUI's call component, sets their states by hand and checks what allocation,
// lookup, counting and deletion make of them. Tests start from allocate_channel, often through
// add, which yields an incoming channel already in the wanted state. An invalid iterator stands
// for no channel. The component also keeps references beside its channel list, such as the ringing
// id and the connected and held calls, and these have to follow a change of state or a deletion.
class channels : public gui_test {
 protected:
  // Allocation may refuse, so state and remote are written only through a valid iterator, and the
  // caller gets the invalid one back. The -1 arguments ask for no particular line key or identity.
  gui_calls::channel_iterator add(int id, line_status::call_state_e s, const char* remote = "") {
    gui_calls::channel_iterator c = gui->calls_component().allocate_channel(id, true, -1, remote, "", -1);
    if (c.valid()) {
      c->set_call_state(s);
      c->remote = remote;
    }
    return c;
  }
};

}  // namespace

TEST_F(channels, AllocationKeepsToTheLimits) {
  struct {
    const char* limit;
    int allowed;
  } cases[] = {{"off", 12}, {"2", 2}, {"x", 0}};
  for (const auto& c : cases) {
    gui->calls_component().channels.clear();
    set(sid::number_simultaneous_calls, c.limit);
    int made = 0;
    // Thirteen tries are one more than the highest count expected, so each row has a refusal to
    // log: one for "off", eleven for "2" and thirteen for "x".
    for (int i = 0; i < 13; ++i)
      if (gui->calls_component().allocate_channel(100 + i, true, -1, "", "", -1).valid()) ++made;
    EXPECT_EQ(made, c.allowed) << c.limit;
    EXPECT_TRUE(logged("Could not allocate new channel")) << c.limit;
  }
  // A new channel is off hook, with the identity and direction asked for.
  gui->calls_component().channels.clear();
  set(sid::number_simultaneous_calls, "off");
  gui_calls::channel_iterator c = gui->calls_component().allocate_channel(7, false, -1, "sip:bob@h", "", 3);
  ASSERT_TRUE(c.valid());
  EXPECT_EQ(c->call_state, line_status::offhook);
  EXPECT_EQ(c->direction, call_direction::outgoing);
  EXPECT_EQ(c->identity, 3);
  EXPECT_EQ(c->line_key, 0);  // the first free line key
  // An outgoing allocation replaces the channel still off hook.
  gui_calls::channel_iterator d = gui->calls_component().allocate_channel(8, false, -1, "", "", -1);
  ASSERT_TRUE(d.valid());
  EXPECT_EQ(gui->calls_component().channels.count(), 1);
  EXPECT_EQ(gui->calls_component().channels.front().id, 8);
}

TEST_F(channels, FailoverIdentityWhenNotRegistered) {
  set(aid::user_failover_identity, 2, "5");
  EXPECT_EQ(gui->calls_component().failover_identity(2), 5);
  // The call has a side effect: the identity it falls back to becomes the outgoing one in the
  // settings.
  EXPECT_EQ(store->get_value(sid::outgoing_identity), "5");
  // Identities are stored from index 0 while settings count from 1, so index 1 is identity 2. Once
  // registered it is returned itself, and its failover setting of 5 is not used.
  gui->identities_component().identities[1].registration_state = reg_state::registered;
  EXPECT_EQ(gui->calls_component().failover_identity(2), 2);
  EXPECT_EQ(gui->calls_component().failover_identity(4), 4);  // "none"
}

TEST_F(channels, LookupsByIdTextAndUri) {
  add(7, line_status::ringing, "\"Bob\" <sip:bob@example.com:5070;transport=udp>");
  add(-3, line_status::connected, "sip:4711@pbx");
  struct {
    // The id is the part behind the colon, or the whole text without one: "12:7" gives 7. An empty
    // prefix, "trnsfrd" and "MOH" find nothing although channel 7 exists.
    const char* text;
    int id;  // 0: none
  } by_text[] = {{"7", 7}, {"12:7", 7}, {"x:7", 7}, {"trnsfrd:7", 0}, {"MOH:7", 0}, {":7", 0}, {"-3", -3}, {"9", 0}};
  for (const auto& c : by_text) {
    gui_calls::channel_iterator it = gui->calls_component().find_channel_by_id_text(c.text);
    EXPECT_EQ(it.valid() ? it->id : 0, c.id) << c.text;
  }
  EXPECT_EQ(gui->find_channel_by_id(str("7"))->id, 7);
  struct {
    // A bare user part is enough, so "4711" finds sip:4711@pbx, but a host that is given must
    // match too. The display name, scheme and transport parameter of the stored remote do not
    // stand in the way of a match.
    const char* uri;
    int id;
  } by_uri[] = {{"4711", -3},
                {"sip:4711@other.host", 0},
                {"bob@example.com:5070", 7},
                {"sip:bob@example.com", 0},  // the port is part of the address
                {"", 0}};
  for (const auto& c : by_uri) {
    gui_calls::channel_iterator it = gui->calls_component().find_channel_by_uri(c.uri);
    EXPECT_EQ(it.valid() ? it->id : 0, c.id) << c.uri;
  }
  EXPECT_EQ(gui->calls_component().find_channel(line_status::connected)->id, -3);
  // Here the list names the state to pass over: connected rules out -3, which leaves 7.
  EXPECT_EQ(gui->calls_component().find_channel(list<int>(line_status::connected), false, true)->id, 7);
  EXPECT_EQ(gui->calls_component().count_channels(line_status::ringing, false), 1);
  // The ids come back unsigned, so -3 is cast and compares as 4294967293 where unsigned has 32
  // bits.
  EXPECT_EQ(
      gui->calls_component().channel_ids(list<int>{line_status::ringing, line_status::connected}, false, false, -1),
      (list<unsigned>{7u, static_cast<unsigned>(-3)}));
}

TEST_F(channels, DeletingResetsWhatPointsAtTheChannel) {
  gui_calls::channel_iterator a = add(2, line_status::connected);
  gui_calls::channel_iterator b = add(3, line_status::holding);
  // The references are spread over two channels, so that clearing those to the deleted one can be
  // told from clearing them all.
  gui->calls_component().marks.transfer_source = a;
  gui->calls_component().connected_call = a;
  gui->calls_component().holding_call = b;
  gui->state_machine().blocked_states.push_back(gui_state::menu);
  a->set_emergency(true);
  gui->calls_component().delete_channel(a, 3);
  EXPECT_FALSE(gui->calls_component().marks.transfer_source.valid());
  EXPECT_FALSE(gui->calls_component().connected_call.valid());
  EXPECT_TRUE(gui->calls_component().holding_call.valid());
  EXPECT_TRUE(gui->state_machine().blocked_states.empty());
  EXPECT_EQ(gui->calls_component().channels.count(), 1);
  EXPECT_TRUE(logged("Deleting transfer_partner"));
  gui->calls_component().delete_channels(line_status::holding, line_status::closed, 3);
  EXPECT_TRUE(gui->calls_component().channels.empty());
  EXPECT_FALSE(gui->calls_component().holding_call.valid());
  gui->calls_component().delete_channel(gui->calls_component().channels.end(), 3);  // nothing to delete
}

TEST_F(channels, RingingChannelIsRememberedUntilAnswered) {
  add(4, line_status::ringing);
  add(5, line_status::ringing);
  // Both calls ring and the one added first is reported. Each step asks for the channel before it
  // checks the remembered id, which ends at 0 for none.
  EXPECT_EQ(gui->calls_component().ringing_channel()->id, 4);
  EXPECT_EQ(gui->calls_component().ringing_channel_id, 4);
  gui->calls_component().find_channel_by_id(4)->set_call_state(line_status::connected);
  EXPECT_EQ(gui->calls_component().ringing_channel()->id, 5);
  EXPECT_EQ(gui->calls_component().ringing_channel_id, 5);
  gui->calls_component().find_channel_by_id(5)->set_call_state(line_status::connected);
  EXPECT_FALSE(gui->calls_component().ringing_channel().valid());
  EXPECT_EQ(gui->calls_component().ringing_channel_id, 0);
}

TEST_F(channels, HeldCallsCountReciprocalHoldOnlyWhenSet) {
  add(1, line_status::on_hold);
  // The path counts, not just the final state: going from on_hold to holding makes this a
  // reciprocal hold, while channel 2 enters holding directly and counts even with the setting off.
  gui->calls_component().find_channel_by_id(1)->set_call_state(line_status::holding);  // held by both sides
  add(2, line_status::holding);
  EXPECT_EQ(gui->calls_component().count_held_channels(), 1);
  set(aid::reciprocal_hold, 1, "on");
  EXPECT_EQ(gui->calls_component().count_held_channels(), 2);
}

TEST_F(channels, SharedLineWithoutItsKeyIsRefused) {
  // Every identity uses a shared line.
  for (int identity = 1; identity <= 12; ++identity) {
    set(aid::user_shared_line, identity, "on");
    set(aid::user_server_type, identity, "broadsoft");
  }
  // A second GUI is built after the settings are written, so that it starts with the shared lines
  // already in place.
  recording_gui shared(world->services(store.get()));
  EXPECT_FALSE(shared.calls_component().allocate_channel(5, false, -1, "", "", -1).valid());
  EXPECT_TRUE(logged("No shared line key available"));
  EXPECT_TRUE(shared.calls_component().channels.empty());
  EXPECT_EQ(shared.calls_component().shared_line_appearance, 1);
}

TEST_F(channels, ConnectedCallIdForTheStack) {
  EXPECT_EQ(gui->connected_channel_call_id(true), "");
  add(6, line_status::holding);
  EXPECT_EQ(gui->connected_channel_call_id(false), "");
  // The flag lets a held call stand in when none is connected; the result is the channel id as
  // text.
  EXPECT_EQ(gui->connected_channel_call_id(true), "6");
  add(7, line_status::connected);
  EXPECT_EQ(gui->connected_channel_call_id(false), "7");
}
