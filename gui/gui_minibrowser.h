#pragma once
// The GUI's side of the minibrowser: the browser (handed the display,
// the text entry, the fetches, the calls, the identities, the call-list
// and contact-list screens and the GUI's selection list) and the host that
// carries out the documents' effects on provisioning.
// gui_object owns one, built with it (gui_object::mb_component), and its
// Mb* members forward to it.

#include "gui/fetch/fetch.h"
#include "gui/minibrowser/browser.h"

class gui_object;

// The documents' effects that provisioning, reached through gui_object,
// carries out: the identities' settings applied again and the firmware
// update's steps.
class gui_mb_host : public minibrowser::browser_events {
 public:
  explicit gui_mb_host(gui_object& gui) : gui_(gui) {}
  gui_mb_host(const gui_mb_host&) = delete;
  gui_mb_host& operator=(const gui_mb_host&) = delete;

  void run(minibrowser::effect what, const str& value) override;

 private:
  gui_object& gui_;
};

// What gui_object owns of the minibrowser: the browser and the host that
// answers its events.
struct gui_minibrowser {
  // The browser's screens go onto `stack`.
  gui_minibrowser(gui_object& gui, gui_display& display, gui_edit& edit, gui_settings_view& settings,
                  gui_state_machine& machine,
                  SelectionListCtx& list, gui_fetch& fetch, gui_audio& audio, gui_calls& calls,
                  gui_identities& identities, CallListsUtils& call_lists, ContactUtils& contacts,
                  timeout& state_timer, gui_screen_stack& stack)
      : host(gui),
        browser(display, edit, settings, machine, list, fetch,
                [&fetch](const WebUri& uri, fetch_callback done, const str& tag, int option) {
                  fetch.fetch_url(uri, std::move(done), tag, option);
                },
                audio, calls, identities, call_lists, contacts, state_timer) {
    minibrowser::register_browser_states(stack, browser);
  }
  gui_mb_host host;
  minibrowser::browser browser;
  minibrowser::browser_events_registration subscription{browser.events, host};
};
