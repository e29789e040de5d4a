// Number entry: the typed text, its completion, the dial plan's verdict
// and the screen.

#include "gui_fixture.h"
#include "phone/phone_fixture.h"

namespace {

class number_entry : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->identities_component().identities[0].address = "sip:100@pbx.example.com";
    gui->state_machine().state = gui_state::edit_number;
  }
  void type(const char* keys) {
    for (const char* k = keys; *k != '\0'; ++k) gui->dialing_component().key_on_edit_number(str(k, 1));
  }
};

}  // namespace

TEST_F(number_entry, UsNumberFormat) {
  gui->dialing_component().us_number_format = true;
  struct {
    const char* number;
    const char* shown;
  } cases[] = {
      {"2125551234", "(212)555-1234"}, {"5551234", "(555)-1234"}, {"01149301234", "011-49-301234"},
      {"0111234", "011-1-234"},        {"123", "123"},            {"12345", "(123)45"},
  };
  for (const auto& c : cases) EXPECT_EQ(gui->dialing_component().format_us_number(c.number), c.shown) << c.number;
  gui->dialing_component().us_number_format = false;
  EXPECT_EQ(gui->dialing_component().format_us_number("2125551234"), "2125551234");
}

TEST_F(number_entry, StarNotation) {
  struct {
    const char* typed;
    const char* dialled;
  } cases[] = {
      {"10*0*0*1", "10.0.0.1"},   {"0*1*2*3", "0*1*2*3"},
      {"*1*2*3*4", "*1*2*3*4"},   {"256*1*1*1", "256*1*1*1"},
      {"192*168*000*001*5060", "192.168.0.1"}, {"192*168*001*20", "192.168.1.20"},
      {"12*34", "12*34"},         {"1**2*3", "1**2*3"},
  };
  for (const auto& c : cases) EXPECT_EQ(gui_dialing::ip_from_star_notation(c.typed), c.dialled) << c.typed;
}

TEST_F(number_entry, AudioDeviceOfKey) {
  EXPECT_EQ(gui_dialing::audio_device_of_key("SPEAKER"), 0);
  EXPECT_EQ(gui_dialing::audio_device_of_key("Headset_Offhook"), 1);
  EXPECT_EQ(gui_dialing::audio_device_of_key("OFFHOOK"), 2);
  EXPECT_EQ(gui_dialing::audio_device_of_key("5"), 3);
}

TEST_F(number_entry, CompletionFromThePhoneBookAndCancel) {
  set(sid::guess_number, "on");
  tbook_entry alice;
  alice.name = "Alice";
  alice.number = "0301234";
  gui->phonebook_component().tbook_entries.push_back(alice);
  gui->dialing_component().enter_on_edit_number();
  // Three digits ask nobody; the fourth completes.
  type("030");
  EXPECT_EQ(gui->dialing_component().dial_text, "030");
  type("1");
  EXPECT_EQ(gui->edit_component().edit_buffer, "0301");
  EXPECT_TRUE(gui->dialing_component().dial_text.contains(str("<0301234>")))
      << gui->dialing_component().dial_text.c_str();
  // CANCEL first rejects the completion, and guessing stays off.
  gui->dialing_component().key_on_edit_number("CANCEL");
  EXPECT_EQ(gui->dialing_component().dial_text, "0301");
  type("2");
  EXPECT_EQ(gui->dialing_component().dial_text, "03012");
  // F_BACK removes the last digit.
  gui->dialing_component().key_on_edit_number("F_BACK");
  EXPECT_EQ(gui->edit_component().edit_buffer, "0301");
  EXPECT_EQ(gui->edit_component().edit_cursor, 4);
  gui->dialing_component().key_on_edit_number("CLEAR");
  EXPECT_EQ(gui->edit_component().edit_buffer, "");
}

TEST_F(number_entry, DirectoryIsAskedFromTheStartLength) {
  set(sid::guess_number, "on");
  gui->dialing_component().enter_on_edit_number();
  type("030");
  EXPECT_FALSE(logged("Request lookup for number"));
  type("1");
  EXPECT_TRUE(logged("Request lookup for number 0301"));
  type("2");
  // Deleting asks again for what is left, unless multi-tap took it back.
  log_clear();
  gui->dialing_component().key_on_edit_number("F_BACK");
  EXPECT_TRUE(logged("Request lookup for number 0301"));
  log_clear();
  gui->edit_component().back_by_multitap = 1;
  gui->dialing_component().key_on_edit_number("F_BACK");
  EXPECT_FALSE(logged("Request lookup for number"));
  EXPECT_EQ(gui->edit_component().back_by_multitap, 0);
  // Without guessing nobody is asked.
  set(sid::guess_number, "off");
  gui->dialing_component().enter_on_edit_number();
  type("45");
  EXPECT_FALSE(logged("Request lookup for number"));
}

TEST_F(number_entry, CompleteTemplateDialsAtOnce) {
  gui->dialing_component().dialplan[0].match = "112";
  gui->dialing_component().dialplan[0].timeout = "0";
  gui->dialing_component().enter_on_edit_number();
  type("11");
  EXPECT_FALSE(gui->calls_component().find_channel(line_status::calling).valid());
  type("2");
  gui_calls::channel_iterator call = gui->calls_component().find_channel(line_status::calling);
  ASSERT_TRUE(call.valid());
  EXPECT_EQ(call->remote, "112");
}

TEST_F(number_entry, AutoDialAfterTheLastKey) {
  set(sid::auto_dial, "5");
  gui->dialing_component().enter_on_edit_number();
  type("0301");
  advance(4000);
  type("2");
  advance(4000);
  EXPECT_FALSE(gui->calls_component().find_channel(line_status::calling).valid());
  advance(1100);
  gui_calls::channel_iterator call = gui->calls_component().find_channel(line_status::calling);
  ASSERT_TRUE(call.valid());
  EXPECT_EQ(call->remote, "03012");
}

TEST_F(number_entry, DialKeyWithNothingTypedDialsNothing) {
  gui->dialing_component().enter_on_edit_number();
  EXPECT_TRUE(gui->dialing_component().key_on_edit_number("ENTER"));
  EXPECT_TRUE(gui->calls_component().channels.empty());
}

TEST_F(number_entry, TestCallCodes) {
  struct {
    const char* codes;
    const char* destination;
    const char* typed;
    bool calls;
  } cases[] = {
      {"off", "10.0.0.9:5060", "#*8378#", false},  // off by default
      {"on", "10.0.0.9:5060", "#*8378#", true},
      {"on", "10.0.0.9:5060", "*#8378#", true},
      {"on", "", "#*8378#", false},                // nowhere to call
      {"on", "10.0.0.9:5060", "#*83781", false},   // a digit after the code
      {"on", "10.0.0.9:5060", "#*8379#", false},
      {"on", "10.0.0.9:5060", "1#*8378#", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SCOPED_TRACE(c.codes);
    gui->calls_component().channels.clear();
    gui->edit_component().edit_buffer.clear();
    gui->edit_component().edit_cursor = 0;
    set(sid::test_call_codes, c.codes);
    set(sid::test_call_destination, c.destination);
    gui->dialing_component().enter_on_edit_number();
    type(c.typed);
    gui_calls::channel_iterator call = gui->calls_component().find_channel(line_status::calling);
    EXPECT_EQ(call.valid(), c.calls);
    if (call.valid()) {
      EXPECT_EQ(call->remote, c.destination);
    } else {
      EXPECT_EQ(gui->edit_component().edit_buffer, c.typed);
    }
  }
}

TEST_F(number_entry, TestCallTurnsIceOffOnlyInMemory) {
  set(sid::test_call_codes, "on");
  set(sid::test_call_destination, "10.0.0.9:5060");
  // The identity's ICE as loaded from the stored settings.
  store->loading = 1;
  store->set_array_value(aid::user_ice, 1, "on", true);
  store->loading = 0;
  list<str> written;
  store->on_array_change(aid::user_ice, [&](settings&, int, int index, const str& value) {
    written.push_back(str(index, 0) + "=" + value);
  });
  auto unchanged = [&] {
    EXPECT_EQ(store->get_array_value(aid::user_ice, 1), "on");
    EXPECT_EQ(store->config_stored, 1);
    EXPECT_EQ(store->array_record(aid::user_ice).elements[0].changed, 0);  // index 1 is the first
  };
  store->config_stored = 1;  // the settings above are as good as stored
  gui->dialing_component().enter_on_edit_number();
  type("#*8378");
  EXPECT_TRUE(gui->dialing_component().key_on_edit_number("#"));
  EXPECT_TRUE(gui->calls_component().find_channel(line_status::calling).valid());
  EXPECT_EQ(str::join(written, " "), "1=off 1=on");
  unchanged();

  // No channel free: the key is not taken, ICE is back and the text is
  // the destination.
  written.clear();
  set(sid::number_simultaneous_calls, "1");
  store->config_stored = 1;
  gui->edit_component().edit_buffer = "*#8378";
  gui->edit_component().edit_cursor = 6;
  EXPECT_FALSE(gui->dialing_component().key_on_edit_number("#"));
  EXPECT_EQ(gui->edit_component().edit_buffer, "10.0.0.9:5060");
  EXPECT_EQ(gui->calls_component().channels.count(), 1);
  EXPECT_EQ(str::join(written, " "), "1=off 1=on");
  unchanged();
}

class number_entry_link : public phone_link {};

TEST_F(number_entry_link, OverlapDialingSendsEveryDigit) {
  connect_and_start();
  gui_object& gui = the_phone->gui;
  gui.identities_component().identities[0].address = "sip:alice@192.0.2.1:5070";
  gui_calls::channel_iterator c =
      gui.calls_component().allocate_channel(++gui.calls_component().last_channel_id, false, -1, "", "", -1);
  ASSERT_TRUE(c.valid());
  gui.state_machine().state = gui_state::edit_number;
  const str id(c->id, 0);
  auto target = [&]() {
    connection* leg = the_phone->sip.connections.find_by_call_id(id);
    return leg != nullptr ? leg->remote_target.uri : str();
  };
  gui.dialing_component().key_on_edit_number("1");
  EXPECT_EQ(target(), "");  // off by default
  the_phone->set.set_value(sid::overlap_dialing, str("on"), true);
  gui.dialing_component().key_on_edit_number("2");
  EXPECT_TRUE(target().starts_with("sip:12@")) << target().c_str();
  gui.dialing_component().key_on_edit_number("3");
  EXPECT_TRUE(target().starts_with("sip:123@")) << target().c_str();
  EXPECT_EQ(c->remote, "123");
}

TEST_F(number_entry, FunctionKeysByTheirType) {
  struct {
    const char* definition;
    int keeps_the_call;  // -1: the line key's own handler decides
    bool remembered;
  } cases[] = {
      {"line", -1, true},
      {"mult sip:100@pbx.example.com", 0, true},
      {"blf sip:200@pbx.example.com", 0, false},
      {"none", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.definition);
    gui->calls_component().channels.clear();
    gui->dialing_component().last_fkey.clear();
    set(aid::fkey, 2, str(c.definition));
    gui->calls_component().allocate_channel(77, false, -1, "", "", 1)->set_call_state(line_status::offhook);
    gui->dialing_component().enter_on_edit_number();
    type("12");
    const bool consumed = gui->dialing_component().key_on_edit_number("P3");
    if (c.keeps_the_call >= 0) {
      EXPECT_EQ(gui->find_channel_by_id(str("77")) != nullptr, c.keeps_the_call == 1);
    }
    EXPECT_EQ(gui->dialing_component().last_fkey == "P3", c.remembered);
    // A type with no action of its own is taken and does nothing.
    if (str(c.definition) == "none") {
      EXPECT_TRUE(consumed);
    }
  }
}
