// The setup wizard's pages as drawn, and its choice lists: GUI language,
// country (tone scheme) and time zone, the reduced zone list of the GUI
// language, and the jumps between zones of one UTC offset.

#include "gui/audio/audio.h"
#include "gui/screens/screens.h"
#include "gui/screens/time_zones.h"
#include "settings/language.h"

namespace {

// Soft-key ids.
constexpr int kNone = 0, kOk = 1, kCancel = 2, kLeft = 3, kRight = 4, kClear = 7, kBack = 8, kAll = 71, kReduced = 72,
              kJump = 73, kAbort = 75;

constexpr int kDhcpText = 133;
constexpr int kLogonText = 146;
constexpr int kLanguageTitle = 385;
constexpr int kCountryTitle = 605;
constexpr int kZoneTitle = 604;

bool is_language_page(int page) { return page == 6 || page == 11; }
bool is_country_page(int page) { return page == 7 || page == 12; }

// The whole hours of a zone item's extra text ("2-10:" gives -10, "+5.5:"
// gives 5).
int whole_hours(const str& extra) {
  // Digits before the sign are skipped and reading stops at the first other character, so
  // fractions are cut towards zero: "-3.5:" gives -3. Text without a sign gives 0.
  str head = extra.field(0, ':');
  int plus = head.find('+');
  int minus = head.find('-');
  int at = plus >= 0 ? plus : minus;
  if (at < 0) return 0;
  int hours = 0;
  for (int i = at + 1; i < head.length() && head[i] >= '0' && head[i] <= '9'; ++i) hours = hours * 10 + (head[i] - '0');
  return plus >= 0 ? hours : -hours;
}

bool has_word(const char* words, const str& word) {
  // Whole words are compared, so "en" is not found in "english".
  for (const str& w : str(words).tokenize(" ", str(), true))
    if (w.equals(word)) return true;
  return false;
}

bool from_settings(int page) { return page >= 11; }

int address_title(int page) {
  // In the order of the address pages: pages 3 and 16 both take the second title, 137.
  static const int kTitles[] = {134, 137, 138, 139};
  return kTitles[(page >= 15 ? page - 15 : page - 2) % 4];
}

}  // namespace

void gui_screens::display_wizard() {
  int page = wizard_step;
  bool settings_page = from_settings(page);
  if (page == 1 || page == 14) {
    // Only the variant opened from the settings offers the abort key; the first setup leaves its
    // place empty.
    const int keys[4] = {settings_page ? kAbort : kNone, kNone, kCancel, kOk};
    display_.draw_text_page(false, str(), get_text(kDhcpText), keys);
  } else if (wizard_address_page(page)) {
    const int first_time[4] = {kLeft, kRight, kBack, kClear};
    const int settings_keys[4] = {kAbort, kNone, kBack, kClear};
    display_.draw_edit_screen(get_text(address_title(page)), edit_.edit_buffer, edit_.edit_cursor,
                           settings_page ? settings_keys : first_time);
  } else if (wizard_list_page(page)) {
    if (wizard_zone_page(page))
      display_.set_softkeys(list<int>{kJump, zone_list_reduced ? kAll : kReduced}, true);
    else
      display_.set_softkeys(list<int>(), true);
    selection_list_.draw();
    return;  // the list flushes
  } else if (page == 10) {
    // Returns before clearing, so the picture already on the display stays and logon_page_shown is
    // not set.
    if (logon_wizard_enabled == 0) return;
    logon_page_shown = true;
    canvas_.Clear();
    draw_welcome_image();
    display_.draw_wrapped_text(60, 15, 68, 64, get_text(kLogonText), 9);
  } else {
    return;
  }
  display_.flush(true);
}

void gui_screens::setup_wizard_list(const list<str>& items, const list<str>& values, int selected) {
  SelectionListCtx& selection_list = selection_list_;
  // setup is given 0 in place of a negative index; the line after the compact setting then takes
  // the selection back, so the list opens with nothing chosen.
  selection_list.setup(0, 0, 128, 51, 9, items, values, selected < 0 ? 0 : selected, true, true, 0, true);
  selection_list.use_compact_lines();
  if (selected < 0) selection_list.selected = -1;
}

void gui_screens::build_wizard_list() {
  SelectionListCtx& selection_list = selection_list_;
  int page = wizard_step;
  if (!is_language_page(page) && !is_country_page(page) && page != 8 && page != 13) return;
  str previous_item, previous_value, previous_extra;
  // Read before clear empties the list; the zone list needs the old item and extra text to find
  // the same or a near entry again.
  SelectionListCtx::SelectedEntry before = selection_list.selected_iterators();
  previous_item = before.item_text();
  previous_value = before.value_text();
  int previous_index = selection_list.selected_index();
  if (previous_index >= 0) {
    const str* extra = selection_list.extras.at(previous_index);
    if (extra != nullptr) previous_extra = *extra;
  }
  selection_list.clear();
  list<str> items, values;
  int selected = -1;

  if (is_language_page(page)) {
    str current = setting(sid::language);
    for (int i = 0; i < gui_language_count; ++i) {
      str name = settings_.has_store() ? get_language(*settings_.store(), i) : str();
      items.push_back(str(" ") + name);
      values.push_back(str(i, 0));
      // With no language stored, the one the GUI is using is selected. A stored name that is not
      // in the list leaves selected at -1.
      if ((current.empty() && i == gui_language_index) || (!current.empty() && name.equals(current))) selected = i;
    }
    setup_wizard_list(items, values, selected);
    selection_list.set_title(get_text(kLanguageTitle));
    // Sorting comes after the setup because selected is a table index and fits only the unsorted
    // list. The values keep that index for wizard_accept.
    selection_list.sort_keeping_selection(false, 0);
    return;
  }

  if (is_country_page(page)) {
    str current = setting(sid::tone_scheme);
    if (page == 7) {
      int zone = find_time_zone(setting(sid::timezone));
      // In the first setup the zone is asked before the country, so its tone scheme can serve as
      // the suggestion. Page 12 shows the stored scheme instead.
      if (zone >= 0 && time_zones[zone].tone_scheme[0] != 0) current = time_zones[zone].tone_scheme;
    }
    selected = wizard_country_items(current, items, values);
    setup_wizard_list(items, values, selected);
    selection_list.set_title(get_text(kCountryTitle));
    selection_list.sort_keeping_selection(false, 0);
    return;
  }

  str language = setting(sid::language);
  str zone_key = setting(sid::timezone);
  list<str> extras;
  zone_group_starts.clear();
  auto list_zones = [&](bool reduced) {
    // Cleared on each run, since the lambda may run twice: first for the reduced list, then for
    // the full one.
    items.clear();
    values.clear();
    extras.clear();
    zone_group_starts.clear();
    selected = -1;
    int rank = 0;  // 3 the same item, 2 the same extra text, 1 a smaller or equal hour
    int listed = 0;
    int last_offset = 0;
    for (int r = 0; r < kTimeZones; ++r) {
      const time_zone_row& z = time_zones[r];
      if (reduced && !has_word(z.languages, language)) continue;
      str item = get_text(z.country_text) + z.city;
      // Drops the key's first three characters and adds the colon at which whole_hours stops: a
      // key of the form ABC-5 gives "-5:".
      str extra = str(z.key).substr(3) + ":";
      items.push_back(item);
      values.push_back(str(r, 0));
      extras.push_back(extra);
      // These are table rows, not positions in the list. A group is a run of listed neighbours
      // with the same offset, so it depends on the order of the table.
      if (listed == 0 || z.utc_offset != last_offset) zone_group_starts.push_back(r);
      last_offset = z.utc_offset;
      if (zone_list_preselect) {
        if (!zone_key.empty()) {
          // A stored zone that is not listed leaves nothing selected; the language's first zone is
          // chosen only when no zone is stored.
          if (str(z.key).equals(zone_key)) selected = listed;
        } else if (selected < 0 && (reduced || (!language.empty() && has_word(z.languages, language)))) {
          selected = listed;
        }
      } else if (rank < 3 && item == previous_item && !previous_item.empty()) {
        // The first row with the same item keeps the selection, as no later branch applies once
        // rank is 3.
        selected = listed;
        rank = 3;
      } else if (rank < 2 && extra == previous_extra) {
        selected = listed;
        rank = 2;
      } else if (rank < 2 && whole_hours(extra) <= whole_hours(previous_extra)) {
        // Later rows of this rank replace earlier ones. After an entry at hour 5, rows at 3, 4 and
        // 6 leave the one at 4 selected, unless a better rank turns up.
        selected = listed;
        rank = 1;
      }
      ++listed;
    }
    return listed;
  };
  // An empty language would match no row, so it gets the full list.
  bool reduced = zone_list_reduced && !language.empty();
  // A language without zones of its own would leave an empty list, so all zones are shown with the
  // first one selected.
  if (list_zones(reduced) == 0 && reduced) {
    list_zones(false);
    selected = 0;
  }
  // Holds for one build only: a later switch between the full and the reduced list follows the
  // user's selection, not the stored zone.
  zone_list_preselect = false;
  setup_wizard_list(items, values, selected);
  // The extra texts belong to the items by position. This list is not sorted like the other two,
  // so both stay in table order.
  selection_list.extras = extras;
  selection_list.set_title(get_text(kZoneTitle));
}

// One item per country tone scheme in table order, " " and the country's
// name, the row as the value; the row of the current key is selected (-1
// when none matches).
int gui_screens::wizard_country_items(const str& current_key, list<str>& items, list<str>& values) {
  int selected = -1;
  for (int row = 0; row < gui_audio::tone_scheme_count(); ++row) {
    items.push_back(str(" ") + get_text(gui_audio::tone_scheme_country_text(row)));
    values.push_back(str(row, 0));
    // The first matching row wins, and an empty key selects none.
    if (selected < 0 && !current_key.empty() && str(gui_audio::tone_scheme_key(row)).equals(current_key)) selected = row;
  }
  return selected;
}

// The tone scheme key of a country row; empty outside the table.
str gui_screens::wizard_country_key(int row) { return str(gui_audio::tone_scheme_key(row)); }

bool gui_screens::wizard_zone_jump(bool forward) {
  SelectionListCtx& selection_list = selection_list_;
  int count = selection_list.size();
  str item, value;
  if (count <= 1 || selection_list.get_selected(item, value) < 0) return true;
  int start = value.to_int(-1);
  if (start < 0 || start >= kTimeZones) return true;
  // Division drops the part hours, so offsets of 18000 and 19800 seconds both count as hour 5 and
  // are passed in one jump.
  int hours = time_zones[start].utc_offset / 3600;
  // Moves entry by entry until the hour changes. Coming back to the start, or having made count
  // steps, ends the walk when all listed zones share one hour.
  for (int steps = 0; steps < count; ++steps) {
    if (forward)
      selection_list.down(1);
    else
      selection_list.up(1);
    selection_list.get_selected(item, value);
    int r = value.to_int(-1);
    if (r < 0 || r >= kTimeZones || r == start || time_zones[r].utc_offset / 3600 != hours) break;
  }
  return true;
}
