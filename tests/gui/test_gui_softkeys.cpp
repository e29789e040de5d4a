// Soft-key rows and pages, key actions as soft keys, and the text-entry
// modes.

#include "gui/display/fkey_enum.h"
#include "gui_fixture.h"

namespace {

// Loads the soft-key labels on top of the plain GUI, because the label tests read them without
// running init.
class softkeys : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->display_component().init_softkey_labels();
  }
  // Copies the fixed array into a list, so that a whole row can be compared and printed at once.
  list<int> row() const {
    list<int> out;
    for (int p = 0; p < gui_display::kSoftkeyRow; ++p) out.push_back(gui->display_component().softkey_row[p]);
    return out;
  }
  // The row as 24 ids, the given ones first.
  static list<int> expect(std::initializer_list<int> ids) {
    // A list shorter than the row is padded with zeros, so a comparison also proves that the
    // positions behind the named keys are empty.
    list<int> out(ids);
    while (out.count() < gui_display::kSoftkeyRow) out.push_back(0);
    return out;
  }
};

constexpr int L = fkey_enum::dleft;
constexpr int R = fkey_enum::dright;

}  // namespace

TEST_F(softkeys, RowsArePackedAndPaged) {
  struct {
    list<int> ids;
    list<int> row;
  } cases[] = {
      // Four keys stay in place, zeros and all; longer rows are packed.
      {{0, 0, 2, 1}, expect({0, 0, 2, 1})},
      {{11, 0, 12, 0, 13, 14}, expect({11, 12, 13, 14})},
      {{11, 12, 13, 14, 15}, expect({11, 12, 13, R, L, 14, 15, 0})},
      {{11, 12, 13, 14, 15, 18}, expect({11, 12, 13, R, L, 14, 15, 18})},
      {{11, 12, 13, 14, 15, 18, 19}, expect({11, 12, 13, R, L, 14, 15, R, L, 18, 19, 0})},
  };
  // A page has four positions. The first holds three keys and R, a middle one L, two keys and R,
  // the last L and up to three keys. Seven keys thus become 11 12 13 R, L 14 15 R, L 18 19 0.
  for (const auto& c : cases) {
    gui->display_component().set_softkeys(c.ids, true);
    EXPECT_EQ(row(), c.row);
  }
  // Past fourteen keys the row is cut: six pages fill the 24 positions.
  list<int> many;
  // Twenty ids are offered. Three on the first page, two on each of four middle pages and three on
  // the last make fourteen, so 54 to 59 are dropped.
  for (int id = 40; id < 60; ++id) many.push_back(id);
  gui->display_component().set_softkeys(many, true);
  EXPECT_EQ(row(), (list<int>{40, 41, 42, R, L, 43, 44, R, L, 45, 46, R, L, 47, 48, R, L, 49, 50, R, L, 51, 52, 53}));
  // Positions outside the row are ignored; -1 ends the row there.
  gui->display_component().set_softkey(7, 30);
  // The id comes first and the position second. Here -1 at position 2 keeps 40 and 41 and empties
  // the rest, while id 7 at position 30 above changes nothing.
  gui->display_component().set_softkey(-1, 2);
  EXPECT_EQ(row(), expect({40, 41}));
  EXPECT_TRUE(gui->display_component().has_softkeys());

  // A lone ok key counts as redundant and leaves no soft keys until show_redundant_context_keys is
  // on.
  gui->display_component().set_softkeys(fkey_enum::ok, false);
  EXPECT_FALSE(gui->display_component().has_softkeys());
  set(sid::show_redundant_context_keys, "on");
  // The same call now yields a full first page, with the ok key, id 1, in the fourth place.
  gui->display_component().set_softkeys(fkey_enum::ok, false);
  EXPECT_EQ(row(), expect({2, 6, 5, 1}));
  // A single id given this way goes to the last of the four places, not the first.
  gui->display_component().set_softkey_row(9, false);
  EXPECT_EQ(row(), expect({0, 0, 0, 9}));
}

// An action may carry a list of states in brackets. The key is offered only in those states, or
// with "not:" only outside them; in other states the result is 0.
TEST_F(softkeys, KeyActionsNameTheirSoftKey) {
  struct {
    const char* action;
    gui_state state;
    int id;
  } cases[] = {
      {"", gui_state::idle, 0},
      {"f_ok", gui_state::idle, 1},
      {"F_MESSAGE", gui_state::idle, 0},  // two entries share the name
      {"F_REDIAL(Idle)", gui_state::connected, 0},
      {"F_REDIAL(not:Connected)", gui_state::idle, 13},
      {"F_REDIAL(not:Connected)", gui_state::connected, 0},
      {"F_REDIAL(Menu,Idle)", gui_state::idle, 13},
      {"F_REDIRECT", gui_state::idle, fkey_enum::redirect_on},
      {"F_REC", gui_state::idle, 0},  // no connected call
      {"F_CALL_COMPLETION", gui_state::idle, 0},
      {"nonsense", gui_state::idle, 0},
  };
  for (const auto& c : cases) {
    // Assigned directly, so that no leave or enter steps run and the lookup depends on the state
    // alone.
    gui->state_machine().state = c.state;
    EXPECT_EQ(gui->display_component().softkey_for_key_action(c.action), c.id)
        << c.action << " in " << gui_state_number(c.state);
  }
  // Redial only while another call fits.
  gui->state_machine().state = gui_state::idle;
  set(sid::number_simultaneous_calls, "1");
  // One channel uses up the limit of 1, so the redial key that the table finds as 13 in Idle is
  // now withheld.
  gui->calls_component().channels.push_back(line_status());
  EXPECT_EQ(gui->display_component().softkey_for_key_action("F_REDIAL"), 0);
  // The same action gave 0 in the table; the mark alone makes the key available.
  gui->calls_component().marks.cc_available = 1;
  EXPECT_EQ(gui->display_component().softkey_for_key_action("F_CALL_COMPLETION"), fkey_enum::call_completion);
}

TEST_F(softkeys, TextModesLoadCycleAndStore) {
  struct {
    const char* stored;
    // Case matters: "Abc" comes right after "abc" has set lower, so digits there is a real
    // fallback and not the mode kept from before.
    text_mode mode;
  } cases[] = {{"false", text_mode::digits}, {"abc", text_mode::lower}, {"Abc", text_mode::digits},
               {"ABC", text_mode::upper},   {"cyr", text_mode::upper}, {"heb", text_mode::upper}};
  for (const auto& c : cases) {
    set(sid::edit_alpha_mode, c.stored);
    gui->edit_component().load_input_mode();
    EXPECT_EQ(gui->edit_component().input_mode, c.mode) << c.stored;
  }
  // The soft key names the mode that a press would lead to, not the current one. The last row left
  // upper, so it offers digits; once in digits it offers lower.
  EXPECT_EQ(gui->edit_component().input_mode_softkey(), fkey_enum::digits_mode);
  gui->state_machine().state = gui_state::edit_number;
  // Cycling also writes the new mode to the store, where digits is spelled "123".
  gui->edit_component().cycle_input_mode();
  EXPECT_EQ(gui->edit_component().input_mode, text_mode::digits);
  EXPECT_EQ(store->get_value(sid::edit_alpha_mode), "123");
  EXPECT_EQ(gui->edit_component().input_mode_softkey(), fkey_enum::lower_mode);

  // Dialling by name is blocked: the mode stays digits, the screen still
  // redraws.
  set(sid::block_url_dialing, "on");
  // Reloads the mode after the setting has changed, then lets the edit timeout run, which must not
  // move on to letters.
  gui->edit_component().load_input_mode();
  gui->edit_component().edit_mode_timeout();
  EXPECT_EQ(gui->edit_component().input_mode, text_mode::digits);
  EXPECT_TRUE(gui->state_machine().next_loop_timer.armed());
}

TEST_F(softkeys, BlinkingLabelAlternatesWithBlanks) {
  gui->display_component().softkey_labels[fkey_enum::ok].blink = 1;
  // The phase comes from the clock: second 4000 shows the text, second 4001 shows blanks of the
  // same width, two for "Ok".
  clock_set_ms(4000000);  // an even second
  EXPECT_EQ(gui->display_component().softkey_label_text(fkey_enum::ok), "Ok");
  advance(1000);
  EXPECT_EQ(gui->display_component().softkey_label_text(fkey_enum::ok), "  ");
  // Id 0 and an id without a label both give an empty text.
  EXPECT_EQ(gui->display_component().softkey_label_text(0), "");
  EXPECT_EQ(gui->display_component().softkey_label(99), "");
}

TEST_F(softkeys, RemoteKeyRecordsAreNumberedAndReset) {
  gui->keys_component().fkey_remote_states[4].action = "message";
  gui->keys_component().fkey_remote_states[4].sender = "sip:boss@pbx";
  // The reset restores action, state and the other call fields to their defaults but leaves the
  // sender as it was.
  gui->display_component().reset_fkey_remote_states();
  EXPECT_EQ(gui->keys_component().fkey_remote_states[0].key, "1");
  // A record's key is its position plus one, as text, so position 149 carries "150".
  EXPECT_EQ(gui->keys_component().fkey_remote_states[149].key, "150");
  EXPECT_EQ(gui->keys_component().fkey_remote_states[4].action, "invite");
  EXPECT_EQ(gui->keys_component().fkey_remote_states[4].c, "off");
  EXPECT_EQ(gui->keys_component().fkey_remote_states[4].e, "push");
  EXPECT_EQ(gui->keys_component().fkey_remote_states[4].state, "idle");
  EXPECT_EQ(gui->keys_component().fkey_remote_states[4].sender, "sip:boss@pbx");
}
