// The context record: its URL and trust, its history, its menu path and
// the selection it keeps for the list, and the callbacks other subsystems
// attach to it.

#include "gui/base/services.h"
#include "gui/minibrowser/browser.h"
#include "gui/minibrowser/context.h"
#include "core/text_util.h"

namespace minibrowser {

str mb_var_value(const str&, const str&, const str&, const str&, str& value) { return value; }

bool CallbackHandler::Register(int index, const ComposedId& id, std::function<void(var_set&)> function) {
  if (index != 0) return false;
  callbacks.insert(id, CallbackObject(std::move(function)));
  callback_ids[0].push_back(id);
  return true;
}

void CallbackHandler::Release(int index) {
  if (index != 0) return;
  // A callback may register again; only the ids of this moment are released.
  list<ComposedId> ids = callback_ids[0];
  callback_ids[0].clear();
  for (const ComposedId& id : ids) {
    CallbackObject* object = callbacks.find(id);
    if (object != nullptr && object->callback) object->callback(object->params);
  }
}

mb_context::mb_context(browser& owner) : mb(owner), id(owner.next_context_id()) {}

mb_context::~mb_context() {
  speed_timer.stop();
  query_timer.stop();
}

void mb_context::load(const WebUri& target, bool trusted, bool force) {
  if (target != uri || force) mb.reset_display_timer();
  uri = target;
  if (trusted) uri.SetTrusted(true);
  run_fragment_commands();
}

bool mb_context::is_trusted() const {
  if (uri.IsTrusted()) return true;
  const str& host = uri.GetHost();
  if (host.empty()) return false;
  str hosts;
  if (!mb.settings_.setting_by_name("mb_trusted_hosts", hosts, false)) return false;
  for (const str& name : hosts.tokenize(" ", str(), true))
    if (name == host) return true;
  return false;
}

WebUri mb_context::document_uri(const str& text) const {
  WebUri target = mb.documents_.uri(text);
  if (is_trusted()) target.SetTrusted(true);
  return target;
}

bool mb_context::go_back() {
  if (!history.empty()) history.pop_back();
  if (history.empty()) return false;
  mb_url entry = history.back();
  browser& owner = mb;
  load(entry.uri, false, false);
  // The fragment of the URL may have closed this context.
  if (!owner.holds(this)) return true;
  track = 0;
  load_state = mb_load;
  doc_type = mb_doc_none;
  saved_row = entry.row;
  saved_index = entry.index;
  return true;
}

void mb_context::push_history(const mb_url& entry) {
  history.push_back(entry);
  while (history.count() > kHistoryLimit) history.pop_front();
}

void mb_context::pop_history() {
  if (!history.empty()) history.pop_back();
}

void mb_context::set_menu_path(const str& path) {
  if (path != menu_path) mb.reset_display_timer();
  int end = path.length();
  while (end > 0 && path[end - 1] == '/') --end;
  menu_path = path.left(end);
  forget_selection();
}

void mb_context::save_selection() {
  saved_row = static_cast<int>(mb.selection_list().get_cursor_row());
  saved_index = mb.selection_list().selected_index();
}

void mb_context::restore_selection() {
  SelectionListCtx& list = mb.selection_list();
  if (list.select(saved_index)) {
    list.set_cursor_row(static_cast<unsigned>(saved_row < 0 ? 0 : saved_row));
    return;
  }
  list.select(0);
  list.set_cursor_row(0);
  saved_row = 0;
  saved_index = 0;
}

void mb_context::forget_selection() {
  saved_row = -1;
  saved_index = -1;
}

void mb_context::draw_list(int sort_items) {
  if (saved_index >= 0) restore_selection();
  else save_selection();
  bool search = is_search_list();
  bool changed = false;
  if (sort_items != 0 && items.count() > 1) {
    // A search list keeps its first line (the typed text) in front.
    str first_item;
    str first_data;
    if (search) {
      first_item = items.front();
      first_data = item_data.empty() ? str() : item_data.front();
      items.pop_front();
      if (!item_data.empty()) item_data.pop_front();
    }
    sort_str_lists_nocase(items, &item_data);
    if (search) {
      items.push_front(first_item);
      item_data.push_front(first_data);
    }
    changed = true;
  }
  if (search && !items.empty()) {
    items.front() = query_prompt == "..." ? typed : query_prompt + typed;
    changed = true;
  }
  if (changed) mb.replace_list_items(items, item_data);
  mb.set_list_listener(list_inform_arg, list_inform_callback);
  mb.selection_list().draw();
}

}  // namespace minibrowser
