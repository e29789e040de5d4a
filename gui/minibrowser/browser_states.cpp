// The browser's screens: the pop-up message's state, and the document the
// browser lays over any state's screen.

#include "gui/minibrowser/browser.h"
#include "gui/state/screen_stack.h"

namespace minibrowser {

void register_browser_states(gui_screen_stack& stack, browser& b) {
  stack.register_state(gui_state::minibrowser_message,
                       {.key = [&b](const str& key) { return b.key_on_minibrowser_message(key); },
                        .leave = [&b] { b.leave_minibrowser_message(); },
                        .enter = [&b] { b.enter_on_minibrowser_message(); }});
  stack.set_overlay({.owns_screen = [&b] { return b.is_active(); },
                     .refresh = [&b] { b.MbRefresh(); },
                     .suspend = [&b] { b.MbClose(true, false); },
                     .display = [&b](bool full) { b.display_on_minibrowser(full, false); }});
}

}  // namespace minibrowser
