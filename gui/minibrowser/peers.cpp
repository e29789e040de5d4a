// What the browser asks of the components below it: numbers dialled on
// the calls, addresses fetched, and the selection list's rested selection
// handed to the document's listener.

#include "gui/calls/calls.h"
#include "gui/identities/identities.h"
#include "gui/minibrowser/browser.h"

namespace minibrowser {

void browser::dial(int audio_device, const str& number) {
  calls_.dial(audio_device, number, identities_.usable_identity_address(), str(), false);
}

void browser::fetch(const WebUri& uri, int option, fetch_done done) {
  if (!fetch_url_) return;
  fetch_url_(
      uri,
      [done = std::move(done)](const WebUri&, const str&, int status, const str& body) {
        if (done) done(status, body);
      },
      str(), option);
}

// The list waits `arg` ms after each change of the selection before it
// tells the listener.
void browser::set_list_listener(int arg, list_listener listener) {
  list_listener_ = std::move(listener);
  list_listener_arg_ = arg;
  if (list_listener_ && arg > 0) list_.set_inform_callback(static_cast<unsigned>(arg), on_list_rested, this);
  else list_.set_inform_callback(0, nullptr);
}

void browser::on_list_rested(const str& timer_name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(timer_name) : nullptr;
  if (entry == nullptr || entry->data1 == nullptr || entry->data2 == nullptr) return;
  SelectionListCtx& list = *static_cast<SelectionListCtx*>(entry->data1);
  browser& b = *static_cast<browser*>(entry->data2);
  if (!b.list_listener_) return;
  list_listener listener = b.list_listener_;  // it may set another
  listener(b.list_listener_arg_, list.selected_iterators().value_text());
}

}  // namespace minibrowser
