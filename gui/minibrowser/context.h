#pragma once
// One open minibrowser document (mb_context), an entry of its history
// (mb_url), a template variable (mb_var) and the clean-up callbacks other
// subsystems attach to a context (CallbackHandler).
//
// The browser owns its contexts; each context keeps a reference to the
// browser, which its operations use for the host and the shared timers.

#include <functional>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/records.h"
#include "core/smap.h"
#include "core/str.h"
#include "core/uri.h"
#include "gui/base/text_mode.h"
#include "gui/minibrowser/browser_events.h"

namespace minibrowser {

class browser;

enum mb_load_state : int {
  mb_wait = 0,        // shown, or a fetch is under way
  mb_parse = 1,       // text present; parse at the next display
  mb_shown = 2,       // an object was parsed and shown
  mb_load = 3,        // fetch the URL; loading screen after 2 s
  mb_load_quiet = 4,  // fetch without loading screen
  mb_parsing = 5,     // the parser is working on the document
  mb_close = 6,       // close at the next refresh
};

enum mb_doc_type : int {
  mb_doc_none = 0,
  mb_doc_image = 1,
  mb_doc_menu = 2,
  mb_doc_text = 3,
  mb_doc_input = 4,
  mb_doc_directory = 5,
  mb_doc_tbook = 6,
};

// A variable handler: (kind, name, argument, second argument, value) ->
// result. For MbCallVar the value is the record's; generators get a text
// of the caller that they may change.
using mb_var_handler =
    std::function<str(const str& kind, const str& name, const str& arg, const str& arg2, str& value)>;

struct mb_var {
  str kind;  // "$", "Action", "Name", "Text"; empty matches every kind
  str name;  // empty matches every name
  mb_var_handler handler;
  str value;
};

// A value record's handler: the stored value.
str mb_var_value(const str& kind, const str& name, const str& arg, const str& arg2, str& value);

struct mb_url {
  WebUri uri;
  int row = -1;
  int index = -1;
};

// Release callbacks of a context, keyed by id; index 0 is the only index.
struct CallbackHandler : ::CallbackHandler {
  smap<ComposedId, CallbackObject> callbacks;
  list<ComposedId> callback_ids[1];

  // False, storing nothing, for an index other than 0.
  bool Register(int index, const ComposedId& id, std::function<void(var_set&)> function);
  // Calls the callbacks registered under index 0 in order and forgets
  // their ids; the objects stay until the context goes.
  void Release(int index);
};

class mb_context {
 public:
  explicit mb_context(browser& owner);
  ~mb_context();
  mb_context(const mb_context&) = delete;
  mb_context& operator=(const mb_context&) = delete;

  // A new URL (or force): the display throttle is reset, the URL stored
  // (marked trusted when asked) and its fragment commands run.
  void load(const WebUri& target, bool trusted, bool force);
  // The document is trusted: its URL was marked so by the phone's own code
  // or by a trusted document that led here, or its host is listed in
  // mb_trusted_hosts. Being local alone does not make a URL trusted. The
  // URL's fragment commands ask for the mark alone (they run before the
  // listed host has sent anything).
  bool is_trusted() const;
  // A URL written in this context's document, trusted when the document
  // is.
  WebUri document_uri(const str& text) const;
  void run_fragment_commands();

  bool go_back();
  void push_history(const mb_url& entry);
  void pop_history();
  bool has_history() const { return !history.empty(); }
  mb_url history_top() const { return history.empty() ? mb_url() : history.back(); }

  void set_menu_path(const str& path);
  const str& get_menu_path() const { return menu_path; }
  const WebUri& get_uri() const { return uri; }
  const str& get_last_selected_id() const { return last_selected_id; }

  void save_selection();
  void restore_selection();
  void forget_selection();
  bool has_saved_selection() const { return saved_index >= 0; }
  void draw_list(int sort_items);
  bool is_search_list() const { return query_uri.IsSet() || submit_uri.IsSet(); }

  browser& mb;

  int id;
  gui_state owner_state = gui_state::none;
  int shown = 0;
  int load_state = mb_wait;
  int doc_type = mb_doc_none;
  int image_x = 0;
  int image_y = 0;
  list<str> softkeys;
  int fkeys_in_front = 0;
  list<str> leds;
  str xml;
  WebUri fetch_uri;
  str mapped_key;
  int key_taken = 1;
  int relevant = 0;
  list<mb_url> history;
  int track = 1;
  int predict = 0;
  int has_title = 0;
  str typed;
  str input_prompt;
  str input_param;
  str input_token;
  WebUri input_uri;
  str input_default;
  str speed_digits;
  int speed_pending = 0;
  text_mode input_mode = text_mode::digits;
  int anim_step = 0;
  timeout speed_timer;
  int has_scrollbar = 1;
  int selectable = 1;
  int sort = 0;
  int speedselect = 2;
  WebUri query_uri;
  WebUri submit_uri;
  str submit_key;
  str query_delay;
  str query_min;
  str query_prompt;
  timeout query_timer;
  list<pair<str, str>> setting_cache;
  list<pair<str, str>> doc_vars;
  list<pair<str, str>> fragment;
  list<mb_var> vars;
  int reveal_passwords = 0;
  int dtmf = -1;
  list<str> items;
  list<str> item_data;
  list<str> item_icons;
  int list_inform_arg = 0;
  list_listener list_inform_callback = nullptr;
  int saved_row = -1;
  int saved_index = -1;
  str menu_path;
  str last_selected_id;
  WebUri uri;
  CallbackHandler handler;
  // Counts the loads of a URL, so that fragment commands notice when one
  // of their actions loaded another URL into this context.
  int fragment_generation = 0;
};

// The history keeps this many entries.
constexpr int kHistoryLimit = 21;

}  // namespace minibrowser
