#pragma once
// The GUI's side of its list widget: the owner through which
// SelectionListCtx draws on gui_object's canvas and draws the title,
// status line and soft keys around itself.

#include "gui/base/selection_list.h"

class gui_object;

class gui_selection_list_adapter : public selection_list_owner {
 public:
  explicit gui_selection_list_adapter(gui_object& gui) : gui_(gui) {}
  gui_selection_list_adapter(const gui_selection_list_adapter&) = delete;
  gui_selection_list_adapter& operator=(const gui_selection_list_adapter&) = delete;

  // The GUI a list draws on; null for a list without this owner.
  static gui_object* gui_of(const SelectionListCtx& list);

  Canvas& list_canvas() override;
  canvas_owner& list_canvas_owner() override;
  str fit_text_head(const str& text, int width, int font) override;
  str ticker_step(const str& text) override;
  str status_line_text() override;
  bool has_softkeys() override;
  bool softkeys_blinking() override;
  str date_title_text() override;
  str phone_title_text() override;
  void draw_title(const str& title) override;
  void draw_clock(int x, int y, bool inverse) override;
  void draw_status_line(int y) override;
  void draw_softkeys() override;
  // The audio refresh: the list's clock redraw wakes the loop with it.
  const timeout* redraw_anchor() override;

 private:
  gui_object& gui_;
};
