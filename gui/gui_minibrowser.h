#pragma once
// The GUI's side of the minibrowser: the host that answers the
// browser's events (the selection list's rested selection, fetches,
// dialling, the keys, the phone book, LEDs, dial
// URIs, the CMC, query variables and the documents' effects); and the
// browser itself (handed the display, the calls, the call-list screens and
// the GUI's selection list). gui_object owns one, built with it
// (gui_object::mb_component), and its Mb* members forward to it.

#include "gui/minibrowser/browser.h"

class gui_object;

class gui_mb_host : public minibrowser::browser_events {
 public:
  explicit gui_mb_host(gui_object& gui) : gui_(gui) {}
  ~gui_mb_host() override;
  gui_mb_host(const gui_mb_host&) = delete;
  gui_mb_host& operator=(const gui_mb_host&) = delete;

  // The selection list's rested selection, handed to the document's
  // listener (the list's "selectionlist inform" timer).
  static void on_list_inform(const str& timer_name, TimerManager* manager);

  void list_set_listener(int arg, minibrowser::list_listener listener) override;

  void execute_key(const str& key) override;

  void fetch(const WebUri& uri, int option, minibrowser::fetch_done done) override;
  void replace_query_variables(WebUri& uri) override;

  void make_dial_uri(const str& number, str& uri) override;
  void remove_cmd(str& definition) override;
  void dial(int audio_device, const str& number) override;
  void cmc_for_active_call(bool end) override;
  void set_led_by_name(int number, const str& mode, const str& colour) override;
  void addressbook_list(list<str>& items, list<str>& values) override;
  void run(minibrowser::effect what, const str& value) override;

 private:
  gui_object& gui_;
  minibrowser::list_listener listener_;
  int listener_arg_ = 0;
};

// What gui_object owns of the minibrowser: the browser and the host that
// answers its events.
struct gui_minibrowser {
  // The browser's screens go onto `stack`.
  gui_minibrowser(gui_object& gui, gui_display& display, gui_edit& edit, gui_settings_view& settings,
                  gui_state_machine& machine,
                  SelectionListCtx& list, gui_fetch& fetch, gui_audio& audio, gui_calls& calls,
                  CallListsUtils& call_lists, timeout& state_timer, gui_screen_stack& stack)
      : host(gui), browser(display, edit, settings, machine, list, fetch, audio, calls, call_lists, state_timer) {
    minibrowser::register_browser_states(stack, browser);
  }
  gui_mb_host host;
  minibrowser::browser browser;
  minibrowser::browser_events_registration subscription{browser.events, host};
};
