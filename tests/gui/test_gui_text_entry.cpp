// Text entry on the keypad: multi-tap letters, UTF-8 lengths, the IPv4
// address rules and the address edit field.

#include "gui_fixture.h"
#include "settings/language.h"

namespace {

// A GUI whose edit state removes the character before the cursor on
// "F_BACK", as the editing screens do.
class editing_gui : public gui_object {
 public:
  using gui_object::gui_object;
  bool on_key(const str& key) override {
    if (key != "F_BACK" || edit_component().edit_cursor <= 0) return false;
    int n = gui_edit::last_char_length(edit_component().edit_buffer.left(edit_component().edit_cursor));
    edit_component().edit_buffer = edit_component().edit_buffer.left(edit_component().edit_cursor - n) +
                                   edit_component().edit_buffer.substr(edit_component().edit_cursor);
    edit_component().edit_cursor -= n;
    return true;
  }
};

class text_entry : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    g = std::make_unique<editing_gui>(world->services(store.get()));
    g->state_machine().state = gui_state::edit;
  }
  void TearDown() override {
    g.reset();
    gui_test::TearDown();
  }
  // Types a key `gap_ms` after the previous one.
  void type(const str& key, int gap_ms = 100) {
    clock_advance_ms(gap_ms);
    gui_time now = gui_time::now();
    g->keys_component().last_key.key = key;
    g->keys_component().last_key.pressed = now;
    g->keys_component().last_key.event = now;
    str identity;
    g->edit_component().insert_typed_key(false, identity, 0);
    g->keys_component().previous_key = g->keys_component().last_key;
  }
  void type_times(const str& key, int times) {
    for (int i = 0; i < times; ++i) type(key);
  }
  std::unique_ptr<editing_gui> g;
};

}  // namespace

TEST_F(text_entry, MultiTapCyclesByCharacter) {
  g->edit_component().input_mode = text_mode::lower;
  type_times("2", 3);
  EXPECT_EQ(g->edit_component().edit_buffer, "c");
  type("2");
  EXPECT_EQ(g->edit_component().edit_buffer, "ä");
  EXPECT_EQ(g->edit_component().edit_cursor, 2);
  type_times("2", 5);
  EXPECT_EQ(g->edit_component().edit_buffer, "2");
  type("2");
  EXPECT_EQ(g->edit_component().edit_buffer, "a");
  // A pause longer than the stutter time starts a new character.
  type("2", 1200);
  EXPECT_EQ(g->edit_component().edit_buffer, "aa");
  EXPECT_EQ(g->dialing_component().dial_text, "aa");
  // "*" and "#" never repeat; upper case has its own sets.
  type("*");
  type("*");
  EXPECT_EQ(g->edit_component().edit_buffer, "aa**");
  g->edit_component().input_mode = text_mode::upper;
  type_times("7", 5);
  EXPECT_EQ(g->edit_component().edit_buffer, "aa**7");
  // A configured set wins over the built-in one.
  store->set_array_value(aid::chars_in_lower_case, 3, "xy", true);
  g->edit_component().input_mode = text_mode::lower;
  type("3", 1200);
  type("3");
  EXPECT_EQ(g->edit_component().edit_buffer.right(1), "y");
  EXPECT_EQ(g->edit_component().multitap_char("#", 3, false), "#");
  EXPECT_EQ(g->edit_component().input_mode_name(), "abc");
  g->edit_component().input_mode = static_cast<text_mode>(7);
  EXPECT_EQ(g->edit_component().input_mode_name(), "123");
}

TEST_F(text_entry, DigitModeAndHostField) {
  type("*");
  type("*");
  EXPECT_EQ(g->edit_component().edit_buffer, "**");
  g->edit_component().edit_buffer.clear();
  g->edit_component().edit_cursor = 0;
  set_text(list<str>{"reg_registrar", "Registrar"});
  g->edit_component().edit_title = "Registrar";
  type("1");
  type("*");
  type("*");
  EXPECT_EQ(g->edit_component().edit_buffer, "1..");
  // Typing goes in at the cursor.
  g->edit_component().edit_cursor = 1;
  type("9");
  EXPECT_EQ(g->edit_component().edit_buffer, "19..");
  EXPECT_EQ(g->edit_component().edit_cursor, 2);
  set_text(list<str>());
}

TEST_F(text_entry, Utf8Lengths) {
  struct {
    const char* text;
    int first;
    int last;
  } cases[] = {{"", 0, 0}, {"a", 1, 1}, {"aä", 1, 2}, {"€x", 3, 1}, {"x€", 1, 3}, {"\xf0\x9f\x98\x80", 4, 4},
               {"\x80", 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(gui_edit::utf8_char_length(c.text), c.first) << c.text;
    EXPECT_EQ(gui_edit::last_char_length(c.text), c.last) << c.text;
  }
  for (const char* t : {"0", "#", "*", "."}) EXPECT_TRUE(gui_edit::is_dial_char(t)) << t;
  for (const char* t : {"", "a", "12", "+"}) EXPECT_FALSE(gui_edit::is_dial_char(t)) << t;
}

TEST_F(text_entry, AddressRules) {
  for (const char* ok : {"1.2.3.4", "1.2.3.4.", "255.0.0.0", "10.0.0.10"})
    EXPECT_TRUE(gui_edit::is_valid_ip_address(ok, false)) << ok;
  for (const char* bad : {"01.2.3.4", "0.1.2.3", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1..3.4", "a.b.c.d", ""})
    EXPECT_FALSE(gui_edit::is_valid_ip_address(bad, false)) << bad;
  EXPECT_TRUE(gui_edit::is_valid_ip_address("2001:db8::1", true));

  set(sid::netmask, "255.255.255.0");
  for (const char* bad : {"10.0.0.255", "10.0.0.0", "127.0.0.5", "224.0.0.1", "255.255.255.255"})
    EXPECT_FALSE(g->edit_component().is_valid_host_address(bad)) << bad;
  EXPECT_TRUE(g->edit_component().is_valid_host_address("10.0.0.1"));

  set(sid::ip_adr, "10.0.0.1");
  EXPECT_TRUE(g->edit_component().is_valid_netmask("255.255.255.252"));
  EXPECT_TRUE(g->edit_component().is_valid_netmask("255.255.0.0"));
  for (const char* bad : {"255.255.255.254", "255.255.255.255", "0.255.255.0", "255.0.255.0", "255.255.255.9"})
    EXPECT_FALSE(g->edit_component().is_valid_netmask(bad)) << bad;
  set(sid::ip_adr, "10.0.0.3");
  EXPECT_FALSE(g->edit_component().is_valid_netmask("255.255.255.252"));
}

TEST_F(text_entry, AddressEditField) {
  EXPECT_EQ(gui_edit::pad_ip_address("10.0.0.1"), "10 .0  .0  .1  ");
  EXPECT_EQ(gui_edit::pad_ip_address("192.1."), "192.1  .0  .0  ");
  EXPECT_EQ(gui_edit::strip_ip_address("10 .0  .0  .1  "), "10.0.0.1");

  str text = gui_edit::pad_ip_address("10.0.0.1");
  int cursor = 0;
  struct {
    const char* key;
    const char* text;
    int cursor;
  } steps[] = {
      {"RIGHT", "10 .0  .0  .1  ", 1},   {"RIGHT", "10 .0  .0  .1  ", 2},  {"RIGHT", "10 .0  .0  .1  ", 4},
      {"LEFT", "10 .0  .0  .1  ", 2},    {"#", "10 .0  .0  .1  ", 4},      {"5", "10 .5  .0  .1  ", 5},
      {"F_BACK", "10 .0  .0  .1  ", 4},  {"*", "10 .0  .0  .1  ", 8},      {"3", "10 .0  .3  .1  ", 9},
      {"9", "10 .0  .39 .1  ", 10},      {"9", "10 .0  .39 .1  ", 10},     {"RIGHT", "10 .0  .39 .1  ", 12},
      {"RIGHT", "10 .0  .39 .1  ", 13},  {"RIGHT", "10 .0  .39 .1  ", 15}, {"RIGHT", "10 .0  .39 .1  ", 15},
      {"F_CLEAR", "0  .0  .0  .0  ", 0}, {"x", "0  .0  .0  .0  ", 0},
  };
  for (const auto& s : steps) {
    g->edit_component().edit_ip_address_key(s.key, text, cursor);
    EXPECT_EQ(text, s.text) << s.key;
    EXPECT_EQ(cursor, s.cursor) << s.key;
  }
  // Removing the only digit of a part leaves a 0 there; a first part of 0
  // is refused.
  text = "10 .7  .0  .1  ";
  cursor = 5;
  g->edit_component().edit_ip_address_key("F_BACK", text, cursor);
  EXPECT_EQ(text, "10 .0  .0  .1  ");
  cursor = 0;
  g->edit_component().edit_ip_address_key("0", text, cursor);
  EXPECT_EQ(text, "10 .0  .0  .1  ");
  EXPECT_EQ(cursor, 0);
}
