// A parsed document on the screen and the keys that drive it: the
// document's own soft keys, the list layout shared by menus, directories,
// texts and the phone book, pictures fetched by URL, and the key handling
// of lists and searches with speed-select by digits.

#include "core/log.h"
#include "core/text_util.h"
#include "core/var_set.h"
#include "gui/base/services.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/minibrowser/browser.h"
#include "gui/minibrowser/private.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace minibrowser {

namespace {

// How long a typed item number stays open for a further digit. MbHandleSpeedkey waits this long
// only while the digits so far may be the start of a longer number.
constexpr int kSpeedSelectMs = 500;
constexpr int kListFont = 9;

// A soft-key entry: its name (up to the first blank), its key name (after
// the last blank) and the URL between, which may hold blanks itself.
void softkey_fields(const str& entry, str& name, str& url, str& key) {
  int first = entry.find(' ');
  int last = entry.rfind(" ");
  name = first < 0 ? entry : entry.left(first);
  url = first < 0 || last <= first ? str() : entry.substr(first + 1, last - first - 1);
  key = last < 0 || last == first ? str() : entry.substr(last + 1);
}

bool is_dial_char(const str& key) {
  // Named keys such as "F_OK" are ruled out by their length, so only single characters get as far
  // as speed-select or the typed text.
  if (key.length() != 1) return false;
  char ch = key[0];
  return (ch >= '0' && ch <= '9') || ch == '#' || ch == '*' || ch == '.';
}

// The text without its last UTF-8 character.
str without_last_char(const str& text) {
  int end = text.length();
  if (end == 0) return text;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the character's first byte. For "aé",
  // bytes 61 c3 a9, end goes from 3 to 2, then past a9 to 1, and "a" remains.
  --end;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return text.left(end);
}

}  // namespace

void browser::set_document_label(int slot, const str& label) {
  // The four document labels sit in the display's own label table from kSoftkeyDocument on, which
  // is why MbSetSoftKeys can use kSoftkeyDocument + slot as a soft-key id. Other slots are
  // ignored.
  if (slot >= 0 && slot < 4) display_.softkey_labels[kSoftkeyDocument + slot].label = label;
}

str browser::document_label(int slot) const {
  return slot >= 0 && slot < 4 ? display_.softkey_labels[kSoftkeyDocument + slot].label : str();
}

void browser::flush_display() { display_.flush(true); }

void browser::draw_softkeys() {
  display_.draw_softkeys();
  display_.flush(true);
}

str browser::edit_buffer() const { return edit_.edit_buffer; }
text_mode browser::input_mode() const { return edit_.input_mode; }

void browser::set_edit_buffer(const str& text) {
  edit_.edit_buffer = text;
  edit_.edit_cursor = text.length();
}

void browser::set_input_mode(text_mode mode) { edit_.input_mode = mode; }

void browser::insert_typed_key(const str& key, bool predict) {
  // Plain digit entry and keys that are not numbers are simply appended. The rest goes through the
  // edit state's insertion, which works at the cursor, so the cursor is first put at the end of
  // the text.
  if ((edit_.input_mode == text_mode::digits && !predict) || !key.is_number()) {
    set_edit_buffer(edit_.edit_buffer + key);
    return;
  }
  str identity_text;
  edit_.edit_cursor = edit_.edit_buffer.length();
  edit_.insert_typed_key(predict, identity_text, 0);
}

bool browser::take_multitap_back() {
  // Reading the flag clears it, so each multi-tap back step is reported once.
  bool was = edit_.back_by_multitap != 0;
  edit_.back_by_multitap = 0;
  return was;
}

void browser::MbParseSoftKeys(const xml_tree& object) {
  if (contexts_.empty()) return;
  mb_context& c = current();
  // Labels and entries of the previous document go first; a slot the new one does not name would
  // otherwise keep its old label and key.
  for (int slot = 0; slot < 4; ++slot) set_document_label(slot, str());
  c.softkeys.clear();
  for (const xml_tree& item : object.GetChildList()) {
    if (item.GetTagName() != "SoftKeyItem") continue;
    auto name_it = item.FindChild("Name");
    auto url_it = item.FindChild("URL");
    auto key_it = item.FindChild("SoftKey");
    if (!name_it.valid() || (!url_it.valid() && !key_it.valid())) continue;
    str name = name_it->GetText().trim();
    str url = url_it.valid() ? MbExpand(url_it->GetText().trim()) : str();
    // An empty URL only maps the key, as "x" does.
    if (url.empty()) url = "x";
    str key = key_it.valid() ? key_it->GetText().trim() : str();
    auto label_it = item.FindChild("Label");
    str label = label_it.valid() ? label_it->GetText() : key;
    if (name.length() == 2 && (name[0] == 'F' || name[0] == 'f') && name[1] >= '0' && name[1] <= '9') {
      int n = name[1] - '0';
      // F1 to F4 take slots 0 to 3, F0 shares slot 0 with F1, and F5 to F9 all fall on slot 3.
      // "F3" gives slot 2 and the name "F_REMOTE_F3", the name MbSetSoftKeys probes for.
      int slot = n == 0 ? 0 : (n <= 4 ? n - 1 : 3);
      name = str("F_REMOTE_F") + str(slot + 1, 0);
      if (!label.empty()) set_document_label(slot, MbExpand(label));
    }
    // Both blanks are written even when the key is empty. The trailing blank is then the last one,
    // and softkey_fields still finds the URL before it and an empty key after it.
    c.softkeys.push_back(name + " " + url + " " + key);
  }
}

bool browser::MbSoftKey(const str& key, bool probe) {
  if (contexts_.empty()) return false;
  // The first entry with the key's name decides. With `probe` nothing is loaded and only
  // mapped_key is set, which lets MbSetSoftKeys ask what a key would become without pressing it.
  mb_context* c = &current();
  for (const str& entry : c->softkeys) {
    str name, url, mapped;
    softkey_fields(entry, name, url, mapped);
    if (name != key) continue;
    if (!probe && !url.empty() && url != "x") {
      str text = url.replace_all("{index}", str(list_.selected_index(), 0));
      // The typed text is saved in the context before the load.
      c->typed = edit_buffer();
      bool trusted = c->is_trusted();
      WebUri target(text, true, true);
      if (!expand_fragment(target)) return true;
      if (may_follow(target, true)) {
        c->load(target, trusted, false);
        // Loading can run fragment commands that close this context, so c is checked before it is
        // written to again.
        if (!holds(c)) return true;
        c->load_state = mb_load;
      }
    }
    c->mapped_key = mapped;
    return true;
  }
  return false;
}

void browser::MbSetSoftKeys(int mode) {
  if (contexts_.empty()) return;
  mb_context& c = current();
  int ids[4] = {0, 0, 0, 0};
  bool any = false;
  static const str kRemoteKeys[4] = {str("F_REMOTE_F1"), str("F_REMOTE_F2"), str("F_REMOTE_F3"), str("F_REMOTE_F4")};
  for (int i = 0; i < 4; ++i) {
    // A slot whose mapped key the display knows becomes that ordinary soft key, and the document's
    // label is dropped. Otherwise a label left in the slot makes it a document key of its own.
    if (MbSoftKey(kRemoteKeys[i], true) && !c.mapped_key.empty()) {
      int id = display_.softkey_for_key_action(c.mapped_key);
      if (id != 0) {
        ids[i] = id;
        set_document_label(i, str());
      }
    }
    str label = document_label(i);
    if (!label.empty()) {
      ids[i] = kSoftkeyDocument + i;
      // A label may itself be the name of a key action. The slot then shows that soft key's text
      // but keeps its document id.
      int id = display_.softkey_for_key_action(label);
      if (id != 0) set_document_label(i, display_.softkey_label_text(id));
    }
    if (ids[i] != 0) any = true;
  }
  // The probes above leave the last mapped key behind. If it stayed, MbDispatchKey would hand it
  // on in place of the next key pressed.
  c.mapped_key.clear();
  if (any || mode == 0) display_.set_softkeys(list<int>{ids[0], ids[1], ids[2], ids[3]}, true);
  else if (mode == 1) display_.set_softkeys(kSoftkeyOk, true);
  else display_.set_softkey_row(kSoftkeyOk, true);
  draw_softkeys();
}

void browser::MbLayoutList(int selectable, int speedselect, int has_scrollbar, int sort, int select) {
  if (contexts_.empty()) return;
  mb_context& c = current();
  // Kept for later: MbRelayoutList lays the list out again with both values, and MbHandleSpeedkey
  // reads speedselect to decide what a digit does.
  c.selectable = selectable;
  c.speedselect = speedselect;
  // The list clears the canvas it draws on and draws the title there
  // itself; only on another canvas does the title need a drawing of its own.
  if (c.has_title != 0 && !list_.draws_on(canvas_)) display_.draw_title(list_.get_title());
  // The list ends at row 54 either way: 10 + 44 under a title, 0 + 54 without one.
  int y = c.has_title != 0 ? 10 : 0;
  int height = c.has_title != 0 ? 44 : 54;
  // The list keeps its title over the new items; the first one selected.
  str title = list_.get_title();
  list_.clear();
  list_.setup(0, y, 128, height, kListFont, c.items, c.item_data, 0, selectable != 0, selectable != 0, speedselect,
              has_scrollbar != 0);
  list_.set_title(title);
  // A negative `select`, as MbRelayoutList passes, leaves the context's saved selection alone; a
  // real index replaces it.
  if (select >= 0) {
    list_.select_in_page(select);
    c.save_selection();
  }
  MbDrawList(sort);
}

void browser::MbRelayoutList() {
  if (contexts_.empty()) return;
  mb_context& c = current();
  // Nothing to lay out for a picture, a form (the Edit state shows it) or
  // while no object is parsed.
  if (c.doc_type == mb_doc_image || c.doc_type == mb_doc_input || c.doc_type == mb_doc_none) return;
  MbLayoutList(c.selectable, c.speedselect, c.has_scrollbar, c.sort, -1);
}

void browser::MbDrawList(int sort) {
  if (!contexts_.empty()) current().draw_list(sort);
}

void browser::MbRedrawList() {
  if (contexts_.empty()) return;
  mb_context& c = current();
  // Saved before the items are exchanged, while the list's selection still refers to the old ones.
  c.save_selection();
  replace_list_items(c.items, c.item_data);
  c.draw_list(0);
}

void browser::replace_list_items(const list<str>& items, const list<str>& values) {
  list_.items = items;
  list_.values = values;
  while (list_.values.count() < list_.items.count()) list_.values.push_back(str());
}

void browser::MbWrapLines(const str& text, int width, list<str>& lines) {
  lines.clear();
  str wrapped = display_.wrap_text(width, text, kListFont);
  int start = 0;
  while (true) {
    int end = wrapped.find('\n', start);
    if (end < 0) {
      // What follows the last line break is added even when empty, so the result has at least one
      // line: "a\nb" gives "a" and "b", "a\n" gives "a" and an empty line.
      lines.push_back(wrapped.substr(start));
      return;
    }
    lines.push_back(wrapped.substr(start, end - start));
    start = end + 1;
  }
}

key_route browser::MbDispatchKey(const str& key) {
  key_route route;
  route.key = key;
  if (!is_active()) {
    route.pass_on = true;
    return route;
  }
  // Read before the key is handled, because the key may close this context or put another one on
  // top.
  bool relevant = current().relevant != 0;
  gui_state state = machine_.state;
  int count = contexts_.count();
  route.handled = MbOnKey(key);
  // The same state and the same number of contexts mean the key did not lead elsewhere. Only then
  // is the mapped key put into the route, and only then may the state below see the key.
  bool unchanged = machine_.state == state && contexts_.count() == count;
  if (unchanged && !current().mapped_key.empty()) {
    route.key = current().mapped_key;
    current().mapped_key.clear();
  }
  route.pass_on = relevant && unchanged;
  // The hook switch leaves a full-screen document that did not take it and
  // reaches the state below: lifted, it opens number entry on the handset;
  // put down, it ends a call or idles.
  if (!relevant && unchanged && !route.handled && (route.key == "OFFHOOK" || route.key == "ONHOOK")) {
    MbClose();
    route.pass_on = true;
  }
  return route;
}

bool browser::MbOnKey(const str& key) {
  if (!is_active()) return false;
  int count = contexts_.count();
  mb_context* c = &current();
  str k = key;
  // Taken unless shown otherwise: only a key that gets past the list handling in a document other
  // than a picture sets this back to 0.
  c->key_taken = 1;
  if (MbSoftKey(k, false)) {
    if (!holds(c)) return true;
    // A mapped key goes on through the tests below as if it had been pressed itself. Without one,
    // the soft key's URL was all there was to do.
    k = c->mapped_key;
    if (k.empty()) return true;
  }
  // Submitting needs the first item selected, so that the same key can still choose any other
  // item. The query timer is stopped so that a pending search does not load over the submitted
  // page.
  if (c->submit_uri.IsSet() && k == c->submit_key && list_.selected_index() == 0) {
    c->query_timer.stop();
    if (expand_fragment(c->submit_uri) && may_follow(c->submit_uri, true)) MbLoadUrl(c->submit_uri, false, false);
    return true;
  }
  if (k == "CANCEL" || k == "F_CANCEL") {
    fetch_timer_.stop();
    // Inside a submenu the key climbs one level and parses the text already held: "/a/b/c" has
    // three slashes and becomes "/a/b". From "/a/b" it leaves the document instead.
    if (c->doc_type == mb_doc_menu && c->menu_path.count_char('/') > 2) {
      c->set_menu_path(c->menu_path.left(c->menu_path.rfind("/")));
      c->load_state = mb_parse;
      return true;
    }
    MbGoBack(this, nullptr);
    return false;
  }
  if (k == "F_ABORT") {
    MbClose();
    return true;
  }
  if (k == "F_UPDATE") {
    c->track = 0;
    c->load_state = mb_load;
    c->doc_type = mb_doc_none;
    return true;
  }
  bool result = MbKeyLists(k);
  // The list handling may have closed contexts, so c is not touched until this has been ruled out.
  if (contexts_.count() < count || !holds(c)) return true;
  if (c->doc_type == mb_doc_image) {
    if (k == "ONHOOK") {
      MbClose();
      return true;
    }
  } else {
    c->key_taken = 0;
  }
  return result;
}

bool browser::dial_directory_entry(const str& key) {
  // Taken while the list still shows the directory; MbClose ends the document it belongs to.
  str number = list_.selected_iterators().value_text();
  MbClose();
  str line;
  settings_.setting_by_name("active_line", line, false);
  int active = line.to_int(0);
  if (number.empty()) return true;
  if (active >= 1 && active <= 12) {
    state_timer_.stop();
    dial(audio_device_of_key(key), number);
  } else {
    log_printf(LOG_FATAL, LOG_MOD_GUI, "No active line:%d\n", active);
  }
  return true;
}

bool browser::choose_menu_item(mb_context& c) {
  str data = list_.selected_iterators().value_text();
  str xpath = get_line_value("_xpath:", data);
  str action = get_line_value("_cb:", data);
  str url = get_line_value("_url:", data);
  str new_context = get_line_value("_newctx:", data);
  if (!xpath.empty()) {
    if (xpath[0] == '/') {
      c.set_menu_path(xpath);
    } else {
      // A relative path replaces the last step of the current one: "c" chosen in "/a/b" leads to
      // "/a/c". With no slash in the current path it is appended, "a" becoming "a/c".
      int slash = c.menu_path.rfind("/");
      c.set_menu_path((slash >= 0 ? c.menu_path.left(slash) : c.menu_path) + "/" + xpath);
    }
    c.load_state = mb_parse;
  }
  if (!action.empty()) {
    // Actions work in the phone: only a trusted document may run them.
    if (!c.is_trusted()) {
      log_printf(LOG_WARN, LOG_MOD_GUI, "Minibrowser: action of an untrusted document refused\n");
      return true;
    }
    str name;
    str argument;
    // "name:argument" is split at the colon; the name selects the record of kind "Action" that
    // MbCallVar runs with the argument.
    action.split_at(":", name, argument);
    MbCallVar("Action", name, argument, str());
    if (contexts_.empty()) return false;
    if (holds(&c) && c.load_state == mb_parse) c.load_state = mb_shown;
    return true;
  }
  if (url.empty()) return true;
  // Resolved against the document the item was chosen in, before push_context makes another
  // context the current one.
  WebUri target = c.document_uri(url);
  if (!may_follow(target, true)) return true;
  bool fresh = parse_bool(new_context, true);
  if (fresh) push_context();
  mb_context* t = &current();
  t->load_state = mb_load;
  t->doc_type = mb_doc_none;
  t->key_taken = 1;
  t->load(target, false, false);
  if (fresh && holds(t)) MbShow();
  return true;
}

bool browser::MbKeyLists(const str& k) {
  if (contexts_.empty()) return true;
  mb_context* c = &current();
  if (c->doc_type == mb_doc_directory &&
      (k == "F_OK" || k == "OFFHOOK" || k == "SPEAKER" || k == "HEADSET_OFFHOOK" || k == "ENTER"))
    return dial_directory_entry(k);
  if (c->doc_type == mb_doc_menu && (k == "ENTER" || k == "F_OK")) return choose_menu_item(*c);
  if (k == "F_DETAILS") {
    str detail = get_line_value("_url2:", list_.selected_iterators().value_text());
    if (detail.empty()) return false;
    WebUri target = c->document_uri(detail);
    if (!may_follow(target, true)) return true;
    c->load_state = mb_load;
    c->doc_type = mb_doc_none;
    c->key_taken = 1;
    c->load(target, false, false);
    return true;
  }
  if (k == "UP" || k == "F_UP" || k == "DOWN" || k == "F_DOWN") {
    if (k == "UP" || k == "F_UP") list_.up(1);
    else list_.down(1);
    c->save_selection();
    MbDrawList(c->sort);
    return false;
  }
  if (k == "F_BACK") {
    str text = without_last_char(edit_buffer());
    set_edit_buffer(text);
    c->typed = text;
    if (c->is_search_list()) {
      // Changed text means other results, so the selection returns to the first item, which is
      // also where MbOnKey accepts the submit key.
      list_.select(0);
      c->save_selection();
    }
    MbRelayoutList();
    if (take_multitap_back()) return false;
    re_arm_search(*c);
    return false;
  }
  if (is_dial_char(k)) {
    // Where speed-select is on it takes every dial character, so such a list gets no typed text.
    if (MbHandleSpeedkey(k)) return true;
    if (c->is_search_list()) {
      list_.select(0);
      c->save_selection();
    }
    insert_typed_key(k, c->predict != 0);
    c->typed = edit_buffer();
    MbRelayoutList();
    re_arm_search(*c);
    return false;
  }
  return false;
}

void browser::re_arm_search(mb_context& c) {
  // Every change of the text starts the delay afresh, so a query goes out only after a pause in
  // typing. The minimum counts characters, not bytes: with query_min "3", "ab" leaves the timer
  // stopped and "abc" starts it.
  c.query_timer.stop();
  if (c.typed.utf8_length() >= c.query_min.to_int(0))
    TIMEOUT_START(c.query_timer, c.query_delay.to_int(0), &browser::MbOnQueryTimer, 0, this, nullptr);
}

void browser::MbOnQueryTimer(void* self, void*) {
  browser* b = static_cast<browser*>(self);
  // The browser may have been left between the last key and the timer.
  if (!b->is_active()) return;
  mb_context& c = b->current();
  if (!c.query_uri.IsSet()) return;
  if (b->expand_fragment(c.query_uri) && b->may_follow(c.query_uri, true)) b->MbLoadUrl(c.query_uri, false, true);
}

bool browser::MbHandleSpeedkey(const str& k) {
  if (contexts_.empty()) return false;
  mb_context& c = current();
  if (c.speedselect == 0) return false;
  c.speed_digits += k;
  c.speed_timer.stop();
  c.speed_pending = 1;
  list_.select(0);
  if (c.speed_digits.length() > 3) c.speed_digits.clear();
  int n = c.speed_digits.to_int(0);
  int count = c.items.count();
  // With 25 items "1" waits, since 10 to 19 are still possible, while "3" is taken at once. "1"
  // then "2" makes 12 and selects index 11. The timer calls with an empty key, which skips this
  // wait and settles the number as it stands.
  if (n * 10 < count && !k.empty()) {
    TIMEOUT_START(c.speed_timer, kSpeedSelectMs, &browser::MbOnSpeedTimer, 0, this, nullptr);
    return true;
  }
  if (n == 0) {
    c.speed_digits.clear();
    return true;
  }
  bool clamped = n > count;
  if (clamped) n = count;
  c.speed_pending = 0;
  c.speed_digits.clear();
  // In an empty list the clamping brings n down to 0, and nothing is selected.
  if (n > 0) list_.select(n - 1);
  // A number past the end only moves to the last item: with 5 items, "8" selects the fifth but
  // does not open it, even where an exact number acts as ENTER.
  if (!clamped && c.speedselect == 2) {
    MbOnKey("ENTER");
    return true;
  }
  c.save_selection();
  MbDrawList(c.sort);
  return true;
}

void browser::MbOnSpeedTimer(void* self, void*) {
  browser* b = static_cast<browser*>(self);
  if (!b->is_active() || b->current().speed_pending == 0) return;
  if (b->MbHandleSpeedkey(str())) b->MbRefresh();
}

}  // namespace minibrowser
