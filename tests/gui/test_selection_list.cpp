// The list widget: selection and scrolling with their wrap-around, the
// window, search, sorting, the ticker, the rest-time notification and the
// drawn screen.

#include "core/var_set.h"
#include "gui/display/fkey_enum.h"
#include "gui_fixture.h"

namespace {

class selection_list : public gui_test {
 protected:
  void SetUp() override {
    gui_test::SetUp();
    gui->display_component().init_softkey_labels();
  }
  SelectionListCtx& l() { return gui->selection_list; }
  // A selectable list of `n` items "item 1" ... with values "v1" ...
  void fill(int n, bool selectable = true) {
    list<str> items, values;
    for (int k = 1; k <= n; ++k) {
      items.push_back("item " + str(k, 0));
      values.push_back("v" + str(k, 0));
    }
    l().clear();
    l().init(items, values, selectable, 0, true, true);
  }
  void with_softkeys() { gui->display_component().set_softkeys(list<int>{fkey_enum::ok, fkey_enum::cancel}, true); }
  // "selected/row" after a draw.
  str where() {
    l().draw();
    return str(l().selected_index(), 0) + "/" + str(static_cast<int>(l().get_cursor_row()), 0);
  }
};

str last_informed;
int informed_calls = 0;
void on_inform(const str& name, TimerManager* manager) {
  ++informed_calls;
  var_set* data = manager->GetData(name);
  last_informed = data != nullptr ? data->texts["data"] : str();
}

}  // namespace

TEST_F(selection_list, SelectionWrapsAndTheWindowStaysFull) {
  with_softkeys();
  fill(10);
  EXPECT_EQ(where(), "0/0");
  l().up(1);
  EXPECT_EQ(where(), "9/3");
  l().down(1);
  EXPECT_EQ(where(), "0/0");
  l().down(5);
  EXPECT_EQ(where(), "5/3");
  l().up(2);
  EXPECT_EQ(where(), "3/1");
  // A first entry that is never highlighted is skipped by the wrap.
  *l().values.begin() = "-1";
  l().select(9);
  l().down(1);
  EXPECT_EQ(where(), "1/1");
  // A selection left out of range is brought back by the next draw.
  fill(12);
  l().selected = 11;
  l().set_cursor_row(0);
  EXPECT_EQ(where(), "11/3");
  EXPECT_FALSE(l().select(12));
  EXPECT_EQ(l().select_in_page(15), 5);
  EXPECT_EQ(where(), "11/3");
  l().select_in_page(7);
  EXPECT_EQ(l().get_cursor_row(), 2u);
  // Three items on a screen without soft keys: all shown, row = index.
  gui->display_component().set_softkeys(list<int>(), true);
  fill(3);
  l().down(2);
  EXPECT_EQ(where(), "2/2");
  EXPECT_EQ(l().visible_lines(), 5u);
}

TEST_F(selection_list, EmptyListsAndReadOnlyPages) {
  fill(0);
  l().up(1);
  l().down(1);
  EXPECT_EQ(where(), "0/0");
  str item, value;
  EXPECT_EQ(l().get_selected(item, value), -1);
  EXPECT_EQ(item, "");
  // A read-only page scrolls by window lines; without scrolling only down
  // moves it.
  with_softkeys();
  fill(12, false);
  l().draw();
  l().down(1);
  EXPECT_EQ(l().first_visible(), 1);
  l().down(1);
  EXPECT_EQ(l().first_visible(), 2);
  l().up(1);
  EXPECT_EQ(where(), "1/0");
  l().scrollable = false;
  l().up(1);
  EXPECT_EQ(where(), "1/0");
  l().down(1);
  l().draw();
  EXPECT_EQ(l().first_visible(), 2);
  item = "untouched";
  EXPECT_EQ(l().get_selected(item, value), -1);
  EXPECT_EQ(item, "untouched");
}

TEST_F(selection_list, SearchAndSorting) {
  with_softkeys();
  list<str> items{"delta", "Alpha", "charlie", "alpha", "Bravo"};
  list<str> values{"d", "A", "c", "a", "B"};
  l().clear();
  l().init(items, values, true, 0, true, true);
  l().set_search("CH", true);
  EXPECT_EQ(where(), "2/1");  // the window is pulled up to stay full
  EXPECT_FALSE(l().has_search());
  EXPECT_TRUE(l().sort_items());
  EXPECT_EQ(str::join(l().items, ","), "Alpha,alpha,Bravo,charlie,delta");
  EXPECT_EQ(str::join(l().values, ","), "A,a,B,c,d");
  EXPECT_FALSE(l().sort_items());
  l().items.push_back("aa");
  l().values.push_back("x");
  EXPECT_TRUE(l().sort_items());
  EXPECT_EQ(l().items.front(), "aa");
  // Grouped by the text before ':', groups in order of first appearance.
  l().clear();
  l().init(list<str>{"b:z", "a:y", "b:c", "a:b"}, list<str>{"1", "2", "3", "4"}, true, 0, true, true);
  l().select(1);
  l().sort_keeping_selection(true, ':');
  EXPECT_EQ(str::join(l().items, ","), "b:c,b:z,a:b,a:y");
  EXPECT_EQ(str::join(l().values, ","), "3,1,4,2");
  EXPECT_EQ(l().selected_index(), 3);
}

TEST_F(selection_list, LabelsWrapAndDump) {
  with_softkeys();
  l().clear();
  l().set_text(str::join(list<str>(50, str("word")), "\n"), 0);
  EXPECT_EQ(l().size(), 42);
  // Narrow labels make a label column; a wide one its own lines.
  l().set_aligned_items(list<str>{"IP", "Mask"}, list<str>{"10.0.0.1", "255.255.255.0"});
  EXPECT_EQ(str::join(l().labels, ","), "IP,Mask");
  EXPECT_EQ(str::join(l().items, ","), "10.0.0.1,255.255.255.0");
  EXPECT_EQ(str::join(l().extras, ","), "0,1");
  l().set_aligned_items(list<str>{"Registration"}, list<str>{"value"});
  EXPECT_TRUE(l().labels.empty());
  EXPECT_EQ(str::join(l().items, "|"), "Registration| value");
  // A single label loses its trailing arrow.
  fill(2);
  l().labels.push_back("Name \xe2\x80\xa3");
  l().draw();
  EXPECT_EQ(l().labels.front(), "Name");
  // Numbered lists get number labels that stay until cleared.
  fill(6);
  l().set_numbered(1);
  l().down(5);
  l().draw();
  EXPECT_EQ(str::join(l().dump_lines(), "|"), "1(item 1)|2(item 2)|3 item 3|4 item 4|5 item 5|6\xe2\x86\x92item 6");
}

TEST_F(selection_list, ScrollbarGeometry) {
  with_softkeys();
  fill(20);
  l().select(11);
  l().set_cursor_row(3);  // window from item 8
  l().draw();
  int track, position, length;
  l().scrollbar_geometry(track, position, length);
  EXPECT_EQ(track, 40);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(position, 16);
  for (int yy = 26; yy < 34; ++yy) EXPECT_TRUE(gui->display_component().canvas.GetPixel(125, yy)) << yy;
  EXPECT_FALSE(gui->display_component().canvas.GetPixel(125, 25));
  l().select(19);
  l().draw();
  l().scrollbar_geometry(track, position, length);
  EXPECT_EQ(position, 32);
}

TEST_F(selection_list, TickerOfALongLine) {
  with_softkeys();
  l().clear();
  l().init(list<str>{"a line that is much too long for the display of the phone", "short"},
           list<str>{"1", "2"}, true, 0, true, true);
  l().draw();
  EXPECT_TRUE(l().ticker_running());
  str start = l().ticker_text;
  advance(1990);  // stands still for five periods
  EXPECT_EQ(l().ticker_text, start);
  advance(20);
  EXPECT_EQ(l().ticker_text, start.substr(1) + start.left(1));
  // Other redraws do not move it on.
  l().draw();
  l().draw();
  EXPECT_EQ(l().ticker_text, start.substr(1) + start.left(1));
  // A state change stops it.
  gui->state_machine().goto_state(gui_state::settings);
  EXPECT_FALSE(l().ticker_running());
}

TEST_F(selection_list, SelectionRestsBeforeTheListenerHearsOfIt) {
  with_softkeys();
  fill(5);
  informed_calls = 0;
  l().set_inform_callback(100, on_inform);
  for (int k = 0; k < 3; ++k) {
    l().down(1);
    l().draw();
    advance(30);
  }
  EXPECT_EQ(informed_calls, 0);
  advance(80);
  EXPECT_EQ(informed_calls, 1);
  EXPECT_EQ(last_informed, "v4");
}

TEST_F(selection_list, DrawnScreen) {
  with_softkeys();
  l().clear();
  l().init(list<str>{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"}, list<str>(), true, 0, true, true);
  l().set_title("Contacts:");
  l().down(2);
  l().draw();
  EXPECT_TRUE(screen_is("selection_list"));
}
