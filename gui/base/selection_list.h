#pragma once
// The GUI's one list widget: a window of text lines with an optional label
// column, a selection, a scrollbar and a ticker for an over-long selected
// line, drawn over the whole screen with title, status line and soft keys.
// A member of gui_object; it draws on the canvas it is handed, asks the
// screens above for the parts around it on `events`, and reads the
// settings view and the current state it is handed.

#include "Common/eventloop/timer.h"
#include "core/event_list.h"
#include "core/list.h"
#include "core/str.h"
#include "gui/state/gui_state.h"
#include "settings/setting_ids.h"

class Canvas;
class canvas_owner;
class gui_settings_view;

// What the list asks of the screen around it when it draws, and the
// parts of that screen it has drawn there: the screens above subscribe to
// SelectionListCtx::events. A question's answer stays empty (no status
// line, no soft keys, nothing blinks) unless a subscriber fills it in.
class selection_list_events {
 public:
  virtual ~selection_list_events() = default;
  virtual void status_line_text(str& /*text*/) {}
  virtual void has_softkeys(bool& /*shown*/) {}
  // True when a shown soft key blinks or is redrawn by the second.
  virtual void softkeys_blinking(bool& /*blinking*/) {}
  virtual void date_title_text(str& /*text*/) {}
  virtual void phone_title_text(str& /*text*/) {}
  // A repeating timer whose passes the by-second redraw joins; null: none.
  virtual void redraw_anchor(const timeout*& /*anchor*/) {}
  virtual void draw_title(const str& /*title*/) {}
  virtual void draw_clock(int /*x*/, int /*y*/, bool /*inverse*/) {}
  virtual void draw_status_line(int /*y*/) {}
  virtual void draw_softkeys() {}
};

class SelectionListCtx {
 public:
  // The selected entry's positions in the item, value and label lists;
  // each invalid when its list is too short.
  struct SelectedEntry {
    list<str>::iterator item;
    list<str>::iterator value;
    list<str>::iterator label;
    str item_text() const { return item.valid() ? *item : str(); }
    str value_text() const { return value.valid() ? *value : str(); }
    str label_text() const { return label.valid() ? *label : str(); }
  };

  // Without a canvas the list is drawn nowhere (and keeps its lines
  // unwrapped); a drawing is flushed to `flush_to`. Without settings the
  // ticker keeps its default pace; the current state (may be null)
  // outlives the list.
  explicit SelectionListCtx(Canvas* canvas = nullptr, canvas_owner* flush_to = nullptr,
                            gui_settings_view* settings = nullptr, const gui_state* current_state = nullptr);
  ~SelectionListCtx();
  SelectionListCtx(const SelectionListCtx&) = delete;
  // What a drawing is flushed to (null: none).
  canvas_owner* flush_target() const { return flush_to_; }
  // Whether a drawing clears and draws `canvas` (the list's own).
  bool draws_on(const Canvas& canvas) const { return canvas_ == &canvas; }
  SelectionListCtx& operator=(const SelectionListCtx&) = delete;

  void clear();
  void init(const list<str>& items, const list<str>& values, bool selectable, int numbered, bool scrollable,
            bool highlight);
  bool setup(int x, int y, int width, int height, int font, const list<str>& items, const list<str>& values,
             int select_index, bool highlight, bool selectable, int numbered, bool scrollable, int visible = 0);
  // The title without ':' and ' ' at its ends; the number of lines that
  // fit under it (0 while the height is 0).
  int set_title(const str& text);
  str get_title() const { return title; }
  // Appends the text's lines word-wrapped to `width` (124 when not
  // positive), at most 42.
  void set_text(const str& text, int width);
  // A read-only two-column page of label and value pairs.
  void set_aligned_items(const list<str>& label_texts, const list<str>& value_texts);

  void up(int n);
  void down(int n);
  void scroll(int n);
  bool select(int index);
  int select_in_page(int index);
  int selected_index() const { return selected; }
  int size() const { return items.count(); }
  unsigned visible_lines() const { return visible; }
  unsigned get_cursor_row() const { return cursor_row; }
  void set_cursor_row(unsigned row) { cursor_row = row; }
  int first_visible() const;
  SelectedEntry selected_iterators();
  // -1 (outputs untouched) when not selectable; else the index, or -1 with
  // empty texts when nothing is selected.
  int get_selected(str& item, str& value, str* label = nullptr);

  void set_selectable(bool on) { selectable = on; }
  bool is_selectable() const { return selectable; }
  void set_numbered(int n) { numbered = n; }
  int is_numbered() const { return numbered; }
  void set_show_clock(bool on) { show_clock = on; }
  bool shows_clock() const { return show_clock; }
  void set_keep_softkey_row(bool on) { keep_softkey_row = on; }
  void set_ticker_enabled(bool on) { ticker_enabled = on; }
  void use_compact_lines() {
    font = 9;
    line_height = 9;
  }

  void set_search(const str& text, bool once);
  void clear_search();
  bool has_search() const;
  void apply_search();
  bool is_search_persistent() const { return search_persistent; }
  bool is_search_once() const { return search_once; }
  bool is_sorted() const { return sorted; }
  bool sort_items();
  void sort_keeping_selection(bool group_by_prefix, char separator);

  // `target` goes to the callback's timer as its second datum.
  void set_inform_callback(unsigned delay_ms, TimerManager::callback cb, void* target = nullptr) {
    inform_delay = delay_ms;
    inform_callback = cb;
    inform_target = target;
  }
  void inform(const str& value);

  void draw(bool from_timer = false);
  str TickerScroll(const str& text, unsigned line, int width);
  void reset_ticker();
  bool ticker_running() const;
  void stop_timers();
  list<str> dump_lines() const;

  void clamp();
  // Track length, thumb position and length of the scrollbar.
  void scrollbar_geometry(int& track, int& position, int& length) const;
  void draw_scrollbar();
  static void ticker_timeout(void* self, void*);
  static void redraw_timeout(void* self, void*);

  // What the list asks of the screen around it and draws there.
  event_list<selection_list_events> events;
  TimerManager timers;
  list<str> items;
  list<str> values;
  list<str> extras;
  list<str> labels;
  str inform_timer;
  str title;
  int x = 0;
  int y = 10;
  int width = 128;
  int height = 0;
  bool highlight = false;
  bool selectable = false;
  int numbered = 0;
  bool show_clock = false;
  bool keep_softkey_row = false;
  bool scrollable = false;
  int selected = 0;
  timeout redraw_timer;
  bool ticker_enabled = false;
  timeout ticker_timer;
  int ticker_line = -1;
  str ticker_text;
  str ticker_source;
  bool ticker_step_due = false;
  unsigned visible = 4;
  unsigned cursor_row = 0;
  int font = 9;
  int line_height = 10;
  str search_text;
  bool search_persistent = false;
  bool search_once = false;
  bool sorted = false;
  unsigned sorted_count = 0;
  unsigned inform_delay = 0;
  TimerManager::callback inform_callback = nullptr;
  void* inform_target = nullptr;
  int ticker_wait = 0;  // draws still to wait before the next rotation

 private:
  int blank_width();
  str wrapped(int width, const str& text);
  int setting_number(sid::setting_name id, int fallback);

  template <class Answer>
  Answer ask(void (selection_list_events::*question)(Answer&)) {
    return events.ask(question, Answer{});
  }

  Canvas* canvas_ = nullptr;
  canvas_owner* flush_to_ = nullptr;
  gui_settings_view* settings_ = nullptr;
  const gui_state* current_state_ = nullptr;
};

// Registers the selection list's steps around state changes
// (selection_states.cpp).
class gui_screen_stack;
void register_selection_states(gui_screen_stack& stack, SelectionListCtx& list);
