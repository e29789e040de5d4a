// What the browser answers itself for the calls (a call that ended over a
// document, the call screen due, a document's key tones) and for the
// call-list screens (their `$` functions and documents).

#include "gui/minibrowser/browser.h"
#include "gui/state/state_machine.h"

namespace minibrowser {

browser::calls_answers::calls_answers(browser& b, calls_event_list& events) : b_(b), registration_(events, *this) {}

void browser::calls_answers::call_ended_over_document() { b_.MbClose(false, true); }

// The document shown draws itself.
void browser::calls_answers::call_screen_due() {
  if (!b_.is_active()) b_.machine_.DisplayState(false, false);
}

void browser::calls_answers::document_key_tone_mode(int& mode) { mode = b_.is_active() ? b_.key_tone_mode() : -1; }

browser::call_list_answers::call_list_answers(browser& b, call_list_event_list& events)
    : b_(b), registration_(events, *this) {}

void browser::call_list_answers::has_function(const str& name, bool& has) { has = b_.MbHasVar(str("$"), name); }

void browser::call_list_answers::add_function(const str& name, std::function<str(const str& argument)> function) {
  auto call = [function = std::move(function)](const str&, const str&, const str& arg, const str& arg2, str&) {
    return function(arg.empty() ? arg2 : arg);
  };
  b_.MbAddVar(str("$"), name, call, str(), true);
}

// The documents are the phone's own files: opened trusted, so that their
// items may dial and their keys delete.
void browser::call_list_answers::open_document(const str& path, const str& fragment,
                                               std::function<void(int arg, const str& selected_value)> listener,
                                               bool& opened) {
  opened = b_.MbOpenXml(path, false, fragment, true);
  if (opened && b_.has_context()) b_.MbSetListCallback(b_.current(), 100, std::move(listener));
}

void browser::call_list_answers::document_shown(str& file_name, str& url, bool& shown) {
  shown = b_.is_active();
  if (!shown) return;
  const WebUri& uri = b_.current().get_uri();
  file_name = uri.GetFileName(true);
  url = uri.ToString();
}

void browser::call_list_answers::close_document() {
  if (b_.is_active()) b_.MbClose();
}

void browser::call_list_answers::refresh_document() {
  if (b_.is_active()) b_.MbRefresh();
}

void browser::call_list_answers::selected_item_id(str& id) { id = b_.selected_item_id(); }
void browser::call_list_answers::select_item_by_id(const str& id) { b_.MbSelectItemById(id); }

}  // namespace minibrowser
