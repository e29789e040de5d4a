#pragma once
// The document browser as the screens reach it. Its owner builds it on
// first use: what only looks at the shown documents finds none before
// then, and what opens, shows or evaluates one has it built.

#include <functional>

#include "core/str.h"

namespace minibrowser {
class browser;
}

class screen_documents {
 public:
  // `built` answers the browser, or null while there is none; `build`
  // answers it, built first when needed.
  screen_documents(std::function<minibrowser::browser*()> built, std::function<minibrowser::browser&()> build);
  screen_documents(const screen_documents&) = delete;
  screen_documents& operator=(const screen_documents&) = delete;

  // The browser, built when needed.
  minibrowser::browser& browser() { return build_(); }

  // A document owns the screen.
  bool owns_screen() const;
  // The shown document took the last key (idle does not dial with it).
  bool took_key() const;
  // Every document closed without a state change.
  void clear();
  // The document at `path` opened in the current context; the shown one
  // evaluated again; the phone's web address shown.
  void open(const str& path);
  void refresh();
  void show_web_address();

 private:
  std::function<minibrowser::browser*()> built_;
  std::function<minibrowser::browser&()> build_;
};
