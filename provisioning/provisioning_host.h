#pragma once
// What provisioning needs of the GUI and, through it, of the phone: the
// settings store, the screens it opens or waits for, its messages and
// decisions, the language lists, and the few phone actions it starts
// (reboot, TR-069, plug and play, the update marks). The GUI implements it
// (gui_object is one); provisioning never sees the GUI itself.

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"

class dns_resolver;
class settings;
struct provisioning_data;

// The GUI and web language lists, as the host keeps them: the names, their
// files and their count, the chosen GUI language's index, the language in
// use, and the mark that the lists changed.
struct language_lists {
  list<str>& gui_names;
  list<str>& gui_files;
  int& gui_count;
  int& gui_index;
  str& gui_language;
  list<str>& web_names;
  list<str>& web_files;
  int& web_count;
  str& web_language;
  int& changed;
};

class provisioning_host {
 public:
  virtual ~provisioning_host() = default;

  // The provisioning state the host keeps (one per host).
  virtual provisioning_data& provisioning() = 0;
  // The settings store; null without one (nothing is provisioned then).
  virtual settings* store() const = 0;
  // The resolver the update host's name goes to.
  virtual dns_resolver& resolver() = 0;
  // The web pages' directory, below which uploaded GUI documents go.
  virtual str page_dir() const = 0;

  // ---- The screen --------------------------------------------------------------
  virtual bool screen_idle() const = 0;
  virtual bool has_calls() const = 0;
  // The screen state's number, for the log lines.
  virtual int screen_state_number() const = 0;
  // The settings are applied: the set-up wizard takes over (an idle screen
  // stays idle until the wizard's screens ask anything).
  virtual void open_wizard() = 0;
  virtual bool any_identity_configured() = 0;
  // A reload of the settings was asked for; the request is then cleared.
  virtual bool reload_requested() const = 0;
  virtual void clear_reload_request() = 0;

  // ---- Messages, decisions and languages ---------------------------------------
  virtual void show_message(const str& title, const str& text, int ms, int flag) = 0;
  // The pop-up with the language texts of the two keys, in place of the
  // last provisioning pop-up; and that pop-up closed.
  virtual void show_provisioning_message(const str& title_key, const str& text_key, int ms, int id) = 0;
  virtual void close_provisioning_message() = 0;
  // A question with up to three answers; the answer comes back to
  // software_update_decision with `action`.
  virtual void show_decision(const str& title, const str& text, bool yes, bool no, bool abort,
                             const str& action) = 0;
  virtual language_lists languages() = 0;
  // New GUI language texts are in place (with `redraw`, the screen shows
  // them now).
  virtual void gui_texts_changed(bool redraw) = 0;
  // The URL with its "$" query values filled in.
  virtual WebUri replace_query_variables(const WebUri& url, const str& csta_id, const str& led_text) = 0;

  // ---- The phone -----------------------------------------------------------------
  virtual void request_reboot() = 0;
  virtual void start_tr69() = 0;
  // Plug-and-play provisioning is to run once the SIP stack starts.
  virtual void request_plug_and_play() = 0;
  virtual void set_update_confirmation_pending(bool pending) = 0;
  virtual void reset_failed_update() = 0;
  virtual void clear_failed_update() = 0;
  // A new music-on-hold file is in place: lid reads it again.
  virtual void reload_moh_file() = 0;
};
