// The list widget: filling, selection and scrolling, search and sorting,
// the ticker of an over-long selected line, the rest-time notification of
// the selection, drawing and the text dump for the status page.

#include "gui/base/selection_list.h"

#include "core/var_set.h"
#include "device/canvas.h"
#include "gui/base/services.h"
#include "gui/base/text_forms.h"
#include "gui/base/word_wrap.h"

namespace {

constexpr int kTitleRows = 10;
constexpr int kMaxWrappedLines = 42;
constexpr int kWrapWidth = 124;
constexpr int kEditNumberItemWidth = 140;
constexpr int kPageRows = 5;
constexpr int kScrollbarPerLine = 10;
constexpr int kStatusLineWithKeys = 40;
constexpr int kStatusLineWithoutKeys = 54;
constexpr int kRedrawMs = 1000;
const char kLabelArrow[] = " \xe2\x80\xa3";  // a blank and U+2023
const char kNeverHighlighted[] = "-1";

// The entries of a list as a vector of positions, for index access.
str nth(const list<str>& l, int n) {
  const str* p = l.at(n);
  return p != nullptr ? *p : str();
}

list<str>::iterator step(list<str>& l, int n) {
  list<str>::iterator it = l.begin();
  for (int k = 0; k < n && it.valid(); ++k) ++it;
  return it;
}

void insert_at(list<str>& l, int at, const str& value) { l.insert(step(l, at), value); }

// The text before the first separator (or CR, LF).
str prefix_of(const str& text, char separator) {
  int end = 0;
  while (end < text.length() && text[end] != separator && text[end] != '\r' && text[end] != '\n') ++end;
  return text.left(end);
}

// Rounds a non-negative length to whole pixels as the scrollbar does.
int round_pixels(float v) { return static_cast<int>(v + 0.5f); }

}  // namespace

SelectionListCtx::SelectionListCtx(Canvas* canvas, canvas_owner* flush_to, gui_settings_view* settings,
                                   const gui_state* current_state)
    : canvas_(canvas), flush_to_(flush_to), settings_(settings), current_state_(current_state) {
  clear();
  // Its redraws are always due, and no sign that the other refreshes are.
  redraw_timer.setRestful([](void*) { return true; }, nullptr);
}

SelectionListCtx::~SelectionListCtx() { stop_timers(); }

void SelectionListCtx::clear() {
  items.clear();
  values.clear();
  extras.clear();
  labels.clear();
  title.clear();
  clear_search();
  show_clock = false;
  sorted = false;
  sorted_count = 0;
  inform_delay = 0;
  inform_callback = nullptr;
  inform_target = nullptr;
  inform(str());
  reset_ticker();
  redraw_timer.stop();
}

void SelectionListCtx::init(const list<str>& new_items, const list<str>& new_values, bool is_selectable,
                            int is_numbered, bool is_scrollable, bool is_highlighted) {
  setup(0, 10, 128, 39, 9, new_items, new_values, 0, is_highlighted, is_selectable, is_numbered, is_scrollable);
}

bool SelectionListCtx::setup(int new_x, int new_y, int new_width, int new_height, int new_font,
                             const list<str>& new_items, const list<str>& new_values, int select_index,
                             bool is_highlighted, bool is_selectable, int is_numbered, bool is_scrollable,
                             int visible_count) {
  x = new_x;
  width = new_width;
  height = new_height;
  font = new_font;
  highlight = is_highlighted;
  selectable = is_selectable;
  numbered = is_numbered;
  scrollable = is_scrollable;
  y = new_y < kTitleRows ? kTitleRows : new_y;
  line_height = 10;
  if (canvas_ != nullptr && current_state_ != nullptr && *current_state_ == gui_state::edit_number) {
    list<str> cut;
    for (const str& item : new_items) cut.push_back(Canvas::TruncateText(item, kEditNumberItemWidth, font));
    items = cut;
  } else if (&new_items != &items) {
    items = new_items;
  }
  if (&new_values != &values) values = new_values;
  while (values.count() < items.count()) values.push_back(str());
  visible = visible_count > 0 ? static_cast<unsigned>(visible_count) : 4;
  cursor_row = 0;
  return select(select_index);
}

int SelectionListCtx::set_title(const str& text) {
  static const str kTitleEnds(": ");
  title = text.trim(kTitleEnds);
  if (height == 0) return 0;
  int lines = (height - 10) / line_height;
  visible = static_cast<unsigned>(lines < 0 ? 0 : lines);
  return lines;
}

void SelectionListCtx::set_text(const str& text, int wrap_width) {
  if (wrap_width <= 0) wrap_width = kWrapWidth;
  str lines = wrapped(wrap_width, text);
  for (int k = 0; k < kMaxWrappedLines; ++k) {
    str line = lines.field(k, '\n', false, true, true);
    if (line.empty() && lines.field(k, '\n', true, true, true).empty()) break;
    items.push_back(line);
  }
}

str SelectionListCtx::wrapped(int width, const str& text) {
  return canvas_ != nullptr ? ::wrap_text(width, text, 9) : text;
}

int SelectionListCtx::setting_number(sid::setting_name id, int fallback) {
  return settings_ != nullptr ? settings_->setting(id).to_int(fallback) : fallback;
}

int SelectionListCtx::blank_width() {
  static int width_of_blank = -1;
  if (width_of_blank < 0) width_of_blank = Canvas::TextWidth(9, " ");
  return width_of_blank;
}

void SelectionListCtx::set_aligned_items(const list<str>& label_texts, const list<str>& value_texts) {
  clear();
  int blank = blank_width();
  int widest = 0;
  for (const str& l : label_texts) {
    int w = Canvas::TextWidth(9, l);
    if (w > widest) widest = w;
  }
  int value_width = 120 - widest;
  auto lines_of = [this](const str& text, int w) {
    list<str> out;
    str lines = wrapped(w, text);
    for (int k = 0; k < kMaxWrappedLines; ++k) {
      if (lines.field(k, '\n', true, true, true).empty()) break;
      out.push_back(lines.field(k, '\n', false, true, true));
    }
    return out;
  };
  list<str>::const_iterator v = value_texts.begin();
  for (list<str>::const_iterator l = label_texts.begin(); l.valid() && v.valid(); ++l, ++v) {
    extras.push_back(str(items.count(), 0));
    if (widest < value_width) {
      labels.push_back(*l);
      list<str> lines = lines_of(*v, value_width);
      if (lines.empty()) lines.push_back(str());
      bool first = true;
      for (const str& line : lines) {
        if (!first) labels.push_back(str());
        items.push_back(line);
        first = false;
      }
    } else {
      for (const str& line : lines_of(*l, kWrapWidth)) items.push_back(line);
      for (const str& line : lines_of(*v, kWrapWidth - blank)) items.push_back(" " + line);
    }
  }
  setup(0, 10, 128, 54, 9, items, values, -1, false, false, 0, true);
}

void SelectionListCtx::up(int n) {
  int count = items.count();
  if (n <= 0 || !scrollable || count < 2) return;
  if (!selectable) {
    selected = first_visible();
    cursor_row = 0;
  }
  for (int k = 0; k < n; ++k) {
    if (selected > 0) {
      --selected;
      if (cursor_row > 0) --cursor_row;
    } else {
      selected = count - 1;
      cursor_row = (static_cast<unsigned>(count) < visible ? static_cast<unsigned>(count) : visible) - 1;
    }
  }
}

void SelectionListCtx::down(int n) {
  int count = items.count();
  if (n <= 0 || count < 2) return;
  if (!selectable) {
    selected = selected + static_cast<int>(visible) - 1 - static_cast<int>(cursor_row);
    cursor_row = visible - 1;
  }
  for (int k = 0; k < n; ++k) {
    ++selected;
    if (selected < count) {
      if (cursor_row + 1 < visible) ++cursor_row;
    } else if (nth(values, 0) == kNeverHighlighted) {
      selected = 1;
      cursor_row = 1;
    } else {
      selected = 0;
      cursor_row = 0;
    }
  }
}

void SelectionListCtx::scroll(int n) {
  if (n < 0) up(-n);
  else if (n > 0) down(n);
}

bool SelectionListCtx::select(int index) {
  if (index < 0 || index >= items.count()) return false;
  selected = index;
  cursor_row = static_cast<unsigned>(index) >= visible ? visible - 1 : static_cast<unsigned>(index);
  return true;
}

int SelectionListCtx::select_in_page(int index) {
  if (index > items.count()) index = items.count() - 1;
  selected = index;
  cursor_row = static_cast<unsigned>(index % kPageRows);
  return kPageRows;
}

int SelectionListCtx::first_visible() const {
  return static_cast<int>(cursor_row) < selected ? selected - static_cast<int>(cursor_row) : 0;
}

SelectionListCtx::SelectedEntry SelectionListCtx::selected_iterators() {
  SelectedEntry e;
  if (!selectable) return e;
  e.item = step(items, selected);
  e.value = step(values, selected);
  e.label = step(labels, selected);
  return e;
}

int SelectionListCtx::get_selected(str& item, str& value, str* label) {
  if (!selectable) return -1;
  value = nth(values, selected);
  if (label != nullptr) *label = nth(labels, selected);
  if (selected < 0 || selected >= items.count()) {
    item.clear();
    return -1;
  }
  item = nth(items, selected);
  return selected;
}

void SelectionListCtx::set_search(const str& text, bool once) {
  search_text = text;
  if (once) search_once = true;
  else search_persistent = true;
}

void SelectionListCtx::clear_search() {
  search_text.clear();
  search_persistent = false;
  search_once = false;
}

bool SelectionListCtx::has_search() const { return (search_once || search_persistent) && !search_text.empty(); }

void SelectionListCtx::apply_search() {
  if (!has_search()) return;
  int index = 0;
  for (const str& item : items) {
    if (item.left(search_text.length()) == search_text) {
      selected = index;
      cursor_row = 0;
      if (search_once) clear_search();
      return;
    }
    ++index;
  }
}

bool SelectionListCtx::sort_items() {
  int count = items.count();
  if (count == 0) return false;
  if (sorted) {
    if (static_cast<unsigned>(count) == sorted_count) return false;
    sorted = false;
  }
  list<str>* parallel[3] = {&values, &extras, &labels};
  bool takes_part[3];
  list<str> sorted_lists[3];
  for (int p = 0; p < 3; ++p) takes_part[p] = parallel[p]->count() == count;
  list<str> new_items;
  bool moved = false;
  int index = 0;
  for (const str& item : items) {
    int at = 0;
    list<str>::iterator before = new_items.begin();
    while (before.valid() && !str::less_nocase(item, *before)) {
      ++before;
      ++at;
    }
    moved = moved || before.valid();
    new_items.insert(before, item);
    for (int p = 0; p < 3; ++p)
      if (takes_part[p]) insert_at(sorted_lists[p], at, nth(*parallel[p], index));
    ++index;
  }
  items = new_items;
  for (int p = 0; p < 3; ++p)
    if (takes_part[p]) *parallel[p] = sorted_lists[p];
  sorted = moved;
  sorted_count = static_cast<unsigned>(count);
  return sorted;
}

void SelectionListCtx::sort_keeping_selection(bool group_by_prefix, char separator) {
  str remembered = nth(items, selected);
  list<str> new_items, new_values;
  int index = 0;
  for (const str& item : items) {
    str prefix = prefix_of(item, separator);
    int at = 0;
    list<str>::iterator before = new_items.begin();
    bool seen_group = false;
    for (; before.valid(); ++before, ++at) {
      bool same_group = !group_by_prefix || prefix_of(*before, separator) == prefix;
      if (same_group) seen_group = true;
      if (same_group && str::less_nocase(item, *before)) break;
      // Past the end of its own group: insert right after it.
      if (group_by_prefix && seen_group && !same_group) break;
    }
    new_items.insert(before, item);
    insert_at(new_values, at, nth(values, index));
    ++index;
  }
  items = new_items;
  values = new_values;
  int k = 0;
  for (const str& item : items) {
    if (!remembered.empty() && item == remembered) {
      select(k);
      break;
    }
    ++k;
  }
}

void SelectionListCtx::inform(const str& value) {
  if (!inform_timer.empty() && timers.GetTimerState(inform_timer) == 0) timers.Stop(inform_timer);
  if (inform_delay == 0 || inform_callback == nullptr) return;
  inform_timer = timers.Start("selectionlist inform", static_cast<int>(inform_delay), inform_callback, 0, this,
                              inform_target, true);
  var_set* data = timers.GetData(inform_timer);
  if (data != nullptr) data->texts.insert("data", value);
}

void SelectionListCtx::clamp() {
  unsigned count = static_cast<unsigned>(items.count());
  if (count == 0) {
    selected = 0;
    cursor_row = 0;
    return;
  }
  unsigned n = visible < count ? visible : count;
  if (static_cast<unsigned>(selected) >= count - 1) {
    selected = static_cast<int>(count - 1);
    cursor_row = n - 1;
  }
  if (cursor_row >= n) cursor_row = n - 1;
  if (static_cast<unsigned>(selected) < cursor_row) cursor_row = static_cast<unsigned>(selected);
  if (n < count) {
    unsigned rest = count - (static_cast<unsigned>(selected) - cursor_row);
    if (rest < n) cursor_row += n - rest;
  }
  if (count <= visible) cursor_row = static_cast<unsigned>(selected);
}

void SelectionListCtx::scrollbar_geometry(int& track, int& position, int& length) const {
  int count = items.count();
  track = static_cast<int>(visible) * kScrollbarPerLine;
  if (static_cast<int>(visible) >= count) {
    position = 0;
    length = track;
    return;
  }
  float l = static_cast<float>(track) * static_cast<float>(visible) / static_cast<float>(count);
  length = l <= 1.0f ? 1 : round_pixels(l);
  int first = selected - static_cast<int>(cursor_row);
  position = round_pixels(static_cast<float>(track) * static_cast<float>(first) / static_cast<float>(count));
  if (height < position + length || first + static_cast<int>(visible) >= count) position = track - length;
}

void SelectionListCtx::draw_scrollbar() {
  if (canvas_ == nullptr) return;
  int track, position, length;
  scrollbar_geometry(track, position, length);
  Canvas& c = *canvas_;
  c.DrawVLine(126, 10, track, true);
  c.DrawVLine(125, 10 + position, length, true);
  c.DrawVLine(127, 10 + position, length, true);
}

str SelectionListCtx::TickerScroll(const str& text, unsigned line, int avail) {
  if (!ticker_enabled) return text;
  if (ticker_source != text || ticker_line != selected) {
    reset_ticker();
    ticker_source = text;
  }
  if (Canvas::TextWidth(font, text) <= avail || static_cast<int>(line) != selected) return text;
  int wait = setting_number(sid::scroll_text_wait_multiplier, 4);
  if (ticker_line != static_cast<int>(line)) {
    ticker_line = static_cast<int>(line);
    ticker_text = text + " ";
    int period = setting_number(sid::scroll_text_interval, 400);
    TIMEOUT_START(ticker_timer, period, ticker_timeout, -1, this, nullptr);
    ticker_wait = wait;
    return text;
  }
  if (ticker_wait > 0) {
    --ticker_wait;
  } else if (ticker_step_due) {
    ticker_text = canvas_ != nullptr ? gui_text::ticker_step(ticker_text) : ticker_text;
    ticker_step_due = false;
    if (ticker_text.starts_with(text)) ticker_wait = wait;
  }
  return ticker_text;
}

void SelectionListCtx::reset_ticker() {
  ticker_enabled = true;
  ticker_text.clear();
  ticker_source.clear();
  ticker_step_due = true;
  ticker_line = -1;
  ticker_timer.stop();
}

bool SelectionListCtx::ticker_running() const { return ticker_timer.running(); }

void SelectionListCtx::stop_timers() {
  redraw_timer.stop();
  ticker_timer.stop();
}

void SelectionListCtx::ticker_timeout(void* self, void*) {
  SelectionListCtx* l = static_cast<SelectionListCtx*>(self);
  l->ticker_step_due = true;
  l->draw(true);
  if (l->ticker_line != l->selected) {
    l->ticker_line = -1;
    l->ticker_step_due = true;
    l->ticker_timer.stop();
  }
}

void SelectionListCtx::redraw_timeout(void* self, void*) { static_cast<SelectionListCtx*>(self)->draw(true); }

list<str> SelectionListCtx::dump_lines() const {
  list<str> out;
  int first = first_visible();
  int index = 0;
  list<str>::const_iterator label = labels.begin();
  for (const str& item : items) {
    str line = label.valid() ? *label : str();
    if (index < first || index >= first + static_cast<int>(visible)) line += "(" + item + ")";
    else if (index == selected) line += "\xe2\x86\x92" + item;
    else line += " " + item;
    out.push_back(line);
    if (label.valid()) ++label;
    ++index;
  }
  return out;
}

void SelectionListCtx::draw(bool from_timer) {
  if (canvas_ == nullptr) return;
  Canvas& c = *canvas_;
  c.Clear();
  apply_search();
  str status = ask(&selection_list_events::status_line_text);
  // The status line is no part of the status list itself, nor of an end
  // screen or a message shown over the screen.
  const gui_state shown = current_state_ != nullptr ? *current_state_ : gui_state::idle;
  bool status_line = !status.empty() && shown != gui_state::status_messages && shown != gui_state::terminated &&
                     shown != gui_state::minibrowser_message;
  bool softkeys = ask(&selection_list_events::has_softkeys);
  visible = status_line ? 3 : 4;
  if (!softkeys && !keep_softkey_row) ++visible;
  height = line_height * static_cast<int>(visible);
  clamp();
  int count = items.count();
  bool scrollbar = scrollable && static_cast<int>(visible) < count;
  if (numbered != 0 && labels.empty())
    for (int k = 1; k <= count; ++k) labels.push_back(str(k, 0));
  if (labels.count() == 1 && labels.front().ends_with(kLabelArrow))
    labels.front() = labels.front().left(labels.front().length() - static_cast<int>(sizeof(kLabelArrow) - 1));
  int first = first_visible();
  int widest = 0;
  for (unsigned r = 0; r < visible && first + static_cast<int>(r) < count; ++r) {
    const str* label = labels.at(first + static_cast<int>(r));
    if (label == nullptr) continue;
    int w = Canvas::TextWidth(font, *label);
    if (w > widest) widest = w;
  }
  for (unsigned r = 0; r < visible && first + static_cast<int>(r) < count; ++r) {
    int i = first + static_cast<int>(r);
    int ly = y + line_height * static_cast<int>(r);
    int w = scrollbar ? width - 4 : width;
    str t = nth(items, i);
    if (labels.empty()) t = t.trim(" \t\r\n");
    const str* label = labels.at(i);
    int offset = 0;
    if (label != nullptr) {
      c.DrawText(x, ly, font, Canvas::TruncateText(*label, widest, font), false, false, -1);
      offset = widest + 3;
    }
    const str* value = values.at(i);
    bool inverse = highlight && selectable && i == selected && (value == nullptr || *value != kNeverHighlighted);
    if (i == selected) t = TickerScroll(t, static_cast<unsigned>(i), w - offset);
    c.SetClip(x, ly, w, height);
    c.DrawText(x + offset, ly, font, t, inverse, false, -1);
    c.ResetClip();
    if (i == selected) {
      if (scrollbar) draw_scrollbar();
      if (!from_timer && value != nullptr) inform(*value);
    }
  }
  str shown_title = title;
  if (shown_title.empty())
    shown_title = ask(show_clock ? &selection_list_events::date_title_text : &selection_list_events::phone_title_text);
  events.raise(&selection_list_events::draw_title, shown_title);
  if (show_clock) events.raise(&selection_list_events::draw_clock, 127, 0, true);
  if (c.RowDark(0)) {
    for (int row = 0; row < kTitleRows; ++row) c.CopyRow(row, row == line_height - 1 ? -1 : row + 1);
  }
  if (status_line)
    events.raise(&selection_list_events::draw_status_line, softkeys ? kStatusLineWithKeys : kStatusLineWithoutKeys);
  bool blinking = ask(&selection_list_events::softkeys_blinking);
  if (show_clock || blinking) {
    if (!redraw_timer.running())
      timeout::startInStep(redraw_timer, ask(&selection_list_events::redraw_anchor), __FILE__, __LINE__, __func__,
                           kRedrawMs, redraw_timeout, this, nullptr);
  } else {
    redraw_timer.stop();
  }
  if (softkeys || keep_softkey_row) events.raise(&selection_list_events::draw_softkeys);
  if (flush_to_ != nullptr) c.Flush(*flush_to_, true);
}
