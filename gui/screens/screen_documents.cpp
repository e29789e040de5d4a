/*
 * Passes the screens' document requests to a browser that may not exist yet: questions and
 * clearing use built_ and accept null, while opening, refreshing and showing the address go
 * through build_ and so create it.
 */
#include "gui/screens/screen_documents.h"

#include <utility>

#include "gui/minibrowser/browser.h"

screen_documents::screen_documents(std::function<minibrowser::browser*()> built,
                                   std::function<minibrowser::browser&()> build)
    : built_(std::move(built)), build_(std::move(build)) {}

bool screen_documents::owns_screen() const {
  const minibrowser::browser* b = built_();
  return b != nullptr && b->is_active();
}

bool screen_documents::took_key() const {
  minibrowser::browser* b = built_();
  // The context is tested first, so current() is not asked without one.
  return b != nullptr && b->has_context() && b->current().key_taken != 0;
}

void screen_documents::clear() {
  if (minibrowser::browser* b = built_()) b->clear_contexts();
}

void screen_documents::open(const str& path) { browser().MbOpenXml(path, false, str(), false); }
void screen_documents::refresh() { browser().MbRefresh(); }
void screen_documents::show_web_address() { browser().show_web_address(); }
