// The guess list: the typed text and the guesses, and its screen.

#include "gui/base/selection_list.h"
#include "gui/dialing/dialing.h"
#include "gui/edit/edit.h"
#include "gui/display/display.h"
#include "gui/display/fkey_enum.h"

namespace {

// Builds the choice list from the typed text and the guesses and paints it. show_guess_list fills
// and resets the shared selection list, while draw_guess_list repaints it without refilling, so a
// selection moved by the up and down keys survives a redraw.
constexpr int kGuessTitleText = 787;

}  // namespace

void gui_dialing::show_guess_list() {
  list<str> items = guess_names;
  list<str> values = guess_numbers;
  const str typed = edit_.edit_buffer;
  // The typed text is put in front of both lists, so each name keeps the index of its number and
  // row 0 is the user's own text.
  items.push_front(typed);
  values.push_front(typed);
  SelectionListCtx& selection_list = selection_list_;
  selection_list.clear();
  selection_list.extras = guess_extra;
  selection_list.setup(0, 10, 128, 44, 9, items, values, 0, true, true, 0, true);
  selection_list.set_title(settings_.text(kGuessTitleText));
  selection_list.select(0);
}

void gui_dialing::draw_guess_list() {
  display_.canvas.Clear();
  SelectionListCtx& selection_list = selection_list_;
  selection_list.set_title(settings_.text(kGuessTitleText));
  const int mode_key = settings_.setting_bool(sid::block_url_dialing, -1) ? 0 : edit_.input_mode_softkey();
  display_.set_softkeys(list<int>{mode_key, fkey_enum::back, fkey_enum::cancel, fkey_enum::ok}, true);
  selection_list.draw();
}
