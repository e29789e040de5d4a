#pragma once
// The XML minibrowser: a stack of open documents (contexts) shown on the
// display and driven by the keys, the template engine of the documents
// (Repeat, If, macros and the `$` functions), the commands carried in URL
// fragments, and the message and decision pop-ups.
//
// The most recently pushed context is the current one. A document is
// active while the stack is not empty, the current context is shown and it
// belongs to the current GUI state or to none; every entry point tests
// that first. Operations that may close the current context compare the
// stack count before and after and stop working on a context that is gone.
//
// It reads settings and texts from the settings view it is given, and the
// GUI's state from the state machine; it draws on the canvas and soft keys
// of the display it is handed, types into the text entry it is handed and
// opens its Edit state, counts the calls it is handed, and fills and draws
// the GUI's selection list it is handed (and tells a document of its
// rested selection); it fetches through the function it is handed and
// dials on the calls with the identities' address; what else it needs of
// the components beside and above it it asks and tells on its events. It answers itself
// what the calls and the call-list screens ask of documents, subscribed to
// their events for its lifetime. It owns its contexts, variables and
// timers.

#include <bitset>
#include <memory>

#include "Common/eventloop/timer.h"
#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "core/url_fetch.h"
#include "gui/base/selection_list.h"
#include "gui/calls/calls_events.h"
#include "gui/lists/call_list_screens.h"
#include "gui/minibrowser/context.h"
#include "gui/minibrowser/document_cache.h"
#include "gui/minibrowser/browser_events.h"
#include "xml/xml_tree.h"

class Canvas;
class gui_audio;
class gui_calls;
class ContactUtils;
class gui_display;
class gui_edit;
class gui_fetch;
class gui_identities;
class gui_screen_stack;
class gui_settings_view;
class gui_state_machine;

namespace minibrowser {

// Limits on what a document can make the browser build.
constexpr int kMaxEnumValues = 1000;           // values of one $(enum:...)
constexpr int kMaxRepeatOutput = 256 * 1024;   // bytes all Repeats of a parse produce
constexpr int kMaxRepeatDepth = 8;             // Repeats produced inside Repeats
constexpr int kMaxExpansion = 64 * 1024;       // bytes the macros of one text add
constexpr int kMaxParseExpansion = 1024 * 1024;  // bytes all macros of a parse add
constexpr int kMaxPageText = 32 * 1024;        // bytes of text a text page lays out
constexpr int kMinFetchDelayMs = 1000;         // a document's fetch element
constexpr size_t kNameBits = 1024;             // the global records' name filter

// The 17 root tag names of minibrowser documents.
bool is_minibrowser_root_name(const str& name);
// A one-bit BMP whose rows, as its header gives them, lie inside the data.
bool bmp_fits(const str& bmp);
// The text cut at its first character: ",a,,b," gives "a", "", "b".
list<str> split_by_first_char(const str& text);
// The rest of the first line of `text` that begins with `prefix` (no case).
str get_line_value(const str& prefix, const str& text);

// The Edit state as an Input object starts it.
struct edit_request {
  int edit_type = 4;   // 0 digits, 13 digits * #, 4/14/15 text, 11 password
  text_mode input_mode = text_mode::upper;
  str title;
  str text;  // the buffer, cursor after its last character
};

// How the GUI key dispatcher goes on after the document saw a key.
struct key_route {
  bool handled = false;  // the document consumed the key
  bool pass_on = false;  // the GUI's own handling sees the key too
  str key;               // the key it sees (the document's mapped key)
};

class browser {
 public:
  // `display` holds the canvas and the soft keys documents draw; `edit` is
  // the text entry an Input object and the search lists type into; `list` is
  // the GUI's one selection list, which documents fill and draw; the GUI's
  // state is read and changed on `machine`; `fetch` holds the pending
  // firmware update and `fetch_url` fetches documents and pictures (on
  // the GUI, fetch's own fetch_url); `audio` plays a document's ringback;
  // `calls` are counted, their ringback read and dialled; `identities`
  // give the address a dial goes out from and reload the settings;
  // `call_lists` are the call-list screens whose documents it shows and
  // whose entries its actions dial, clear and save; `contacts` are the
  // contact-list screens its actions dial and query; `state_timer` is the
  // screens' inactivity timer, stopped before a dial. Each outlives the
  // browser.
  browser(gui_display& display, gui_edit& edit, gui_settings_view& settings, gui_state_machine& machine,
          SelectionListCtx& list, gui_fetch& fetch, url_fetch_fn fetch_url, gui_audio& audio, gui_calls& calls,
          gui_identities& identities, CallListsUtils& call_lists, ContactUtils& contacts, timeout& state_timer);
  ~browser();
  browser(const browser&) = delete;
  browser& operator=(const browser&) = delete;

  // What the browser asks of and tells the components beside and above it.
  event_list<browser_events> events;
  SelectionListCtx& selection_list() { return list_; }
  // New texts for the list's items, geometry and selection kept.
  void replace_list_items(const list<str>& items, const list<str>& values);

  // --- contexts ----------------------------------------------------------------
  bool is_active() const;
  bool has_context() const { return !contexts_.empty(); }
  int stack_size() const { return contexts_.count(); }
  mb_context& current() { return contexts_.back(); }
  const mb_context& current() const { return contexts_.back(); }
  mb_context& push_context();
  // True while the context is on the stack (callbacks may have closed it).
  bool holds(const mb_context* context) const;
  int next_context_id() { return next_context_id_++; }
  // The key-tone mode the top document declares with its dtmf attribute:
  // 1 on, 0 off, -1 none.
  int key_tone_mode() const { return contexts_.empty() ? -1 : current().dtmf; }

  void MbOpenUrl(const str& text, bool new_context, const WebUri& uri);
  bool MbOpenXml(const str& path, bool new_context, const str& fragment, bool trusted);
  void MbLoadUrl(const WebUri& uri, bool new_context, bool force);
  void MbShow();
  void MbClose(bool suspend = false, bool all = false);
  // Every context closed (their callbacks released), the GUI state left as
  // it is: for the GUI's own screens that replace every document.
  void clear_contexts();
  // The current context closed without a key to the state below and
  // without a change of the GUI state: for a screen's own leave step.
  void close_quietly();
  void MbRefresh();
  void MbSetListCallback(mb_context& context, int arg, list_listener callback);
  static void MbGoBack(void* self, void*);

  // --- display and keys ------------------------------------------------------
  bool MbOnKey(const str& key);
  // The key the GUI is delivering, whether a document takes it or not:
  // the last one ended the Edit state.
  void set_last_key(const str& key) { last_key_ = key; }
  // The dispatcher's rule around MbOnKey for one key press.
  key_route MbDispatchKey(const str& key);
  void MbParseSoftKeys(const xml_tree& object);
  void MbApplyLeds(const xml_tree& object);
  bool MbSoftKey(const str& key, bool probe);
  void MbSetSoftKeys(int mode);
  void MbLayoutList(int selectable, int speedselect, int has_scrollbar, int sort, int select);
  void MbRelayoutList();
  void MbDrawList(int sort);
  // The list drawn again from the context's items with the same selection.
  void MbRedrawList();
  void MbWrapLines(const str& text, int width, list<str>& lines);
  void MbOnImageFetched(int status, const str& body);
  bool MbKeyLists(const str& key);
  bool MbHandleSpeedkey(const str& key);
  static void MbOnSpeedTimer(void* self, void*);
  static void MbOnQueryTimer(void* self, void*);

  // --- fragment commands and actions -------------------------------------------
  bool MbAction(const str& name, const str& value, bool deferred);
  static void MbRunFragmentFunctions(const str& timer_name, TimerManager* manager);

  // --- message and decision pop-ups ----------------------------------------------
  int show_message(const str& title, const str& text, int timeout_ms, bool locked);
  void close_message(int handle, bool stay);
  void show_decision(const str& title, const str& text, bool yes, bool no, bool abort, const str& action);
  void show_web_address();
  // A message titled with the error text, not locked.
  int show_error(const str& text, int timeout_ms);
  bool key_on_minibrowser_message(const str& key);
  void enter_on_minibrowser_message();
  void leave_minibrowser_message();
  int message_handle() const { return msg_handle_; }

  // --- loading and fetch results -------------------------------------------------
  void display_on_minibrowser(bool reparse = false, bool from_timer = false);
  void MbOnFetch(const WebUri& uri, const str& id, int status, const str& body);
  void MbOnFetchUrl(const WebUri& uri, const str& id, int status, const str& body);
  void MbOnActionUrl(const WebUri& uri, const str& id, int status, const str& body);
  void MbShowErrorAndGoBack(const str& title, const str& text);
  void MbShowHttpError(int status);
  static void minibrowser_handle_loading_timeout(void* self, void*);
  void MbDrawLoadingImage();
  void MbDrawLoadingFrame(const str& bmp);
  static void mb_display_timer_callback(void* self, void*);
  static void MbOnFetchTimer(void* self, void*);
  // Stops the display throttle and forgets a redraw.
  void reset_display_timer();
  // Whether the current document may lead to the URL: a file: URL is
  // refused for a document that does not come from a file (with the error
  // page when asked).
  bool may_follow(const WebUri& target, bool show_error);

  // --- documents ---------------------------------------------------------------------
  void MbParseDocument();
  void MbParseObject(const xml_tree& element);
  void MbParseCommon(const xml_tree& element);
  void MbSetTitle(const xml_tree& element);
  void MbParserFetch(const xml_tree& element);
  void MbApplyLed(const xml_tree& led);
  void MbResetListDocument(int doc_type, const xml_tree& element);

  // --- templates ---------------------------------------------------------------------
  // The text with its "$(" ... ")" macros expanded. Growth is bounded: past
  // kMaxExpansion (or what a parse has left) the further macros are empty,
  // and a parse that met the bound ends with the error page.
  str MbExpand(const str& text);
  // The "$[" ... "]" macros of a URL part expanded in place, bounded as
  // MbExpand; false when the bound cut them (the caller shows the error).
  [[nodiscard]] bool MbExpandLater(str& text);
  str mb_expand_macro(const str& inner);
  void MbApplyRepeats(xml_tree& parent);
  void MbApplyConditions(xml_tree& parent);
  // A condition as If and the condition function read it; with `expand`
  // the operands are macro-expanded first.
  bool evaluate_condition(const str& condition, bool expand);

  // --- variables -----------------------------------------------------------------------
  void MbAddVar(const str& kind, const str& name, mb_var_handler handler, const str& value, bool global);
  // A function of the argument text (the second argument when the first
  // is empty) added as a variable; a value record when there is none.
  void MbAddFunction(const str& kind, const str& name, str (*fn)(const str& arguments), const str& value,
                     bool global);
  void MbRemoveVar(const str& kind, const str& name);
  const mb_var* MbFindVar(const str& kind, const str& name) const;
  bool MbHasVar(const str& kind, const str& name) const { return MbFindVar(kind, name) != nullptr; }
  bool MbHasAnyVars() const;
  str MbCallVar(const str& kind, const str& name, const str& arg, const str& arg2);
  str MbCallGenerator(const str& kind, const str& name, const str& a, const str& b, str& extra);
  void MbRegisterFunctions();

  // --- menus -----------------------------------------------------------------------------
  void MbParseMenu(const xml_tree& menu);
  static str MbAppendItemData(const str& prefix, const str& value, const str& data);
  str selected_item_id();
  void MbSelectItemById(const str& id);

  // --- other objects ---------------------------------------------------------------------
  void MbParseText(const xml_tree& object);
  void MbParseAudio(const xml_tree& object);
  void MbParseInput(const xml_tree& object);
  void MbParseDirectory(const xml_tree& object);
  void MbParseTbook(const xml_tree& object);
  void MbParseImageFile(const xml_tree& object);
  void MbParseImage(const xml_tree& object);

  // --- for the GUI's own screens and the web interface -----------------------------
  int softkey_count() const { return contexts_.empty() ? 0 : current().softkeys.count(); }
  int url_history_size() const { return contexts_.empty() ? 0 : current().history.count(); }
  // The document no longer holds the last key (the idle screen may dial).
  void release_key_busy();

 private:
  friend class mb_context;
  class parse_budget;

  // What the calls ask of the documents (answers.cpp).
  class calls_answers final : public calls_events {
   public:
    calls_answers(browser& b, calls_event_list& events);
    void call_ended_over_document() override;
    void call_screen_due() override;
    void document_key_tone_mode(int& mode) override;

   private:
    browser& b_;
    calls_events_registration registration_;
  };

  // What the call-list screens ask of their documents (answers.cpp).
  class call_list_answers final : public call_list_events {
   public:
    call_list_answers(browser& b, call_list_event_list& events);
    void has_function(const str& name, bool& has) override;
    void add_function(const str& name, std::function<str(const str& argument)> function) override;
    void open_document(const str& path, const str& fragment,
                       std::function<void(int arg, const str& selected_value)> listener, bool& opened) override;
    void document_shown(str& file_name, str& url, bool& shown) override;
    void close_document() override;
    void refresh_document() override;
    void selected_item_id(str& id) override;
    void select_item_by_id(const str& id) override;

   private:
    browser& b_;
    call_list_events_registration registration_;
  };

  void erase_context(const mb_context* context);
  // The current context goes when it is a message whose screen another
  // state took over.
  void drop_left_message();
  // The text entry: its buffer (the cursor after the text) and mode.
  str edit_buffer() const;
  text_mode input_mode() const;
  void set_edit_buffer(const str& text);
  void set_input_mode(text_mode mode);
  // A typed key put into the buffer: letters, and digits of a document
  // that predicts, through multi-tap and prediction, other keys as they
  // are.
  void insert_typed_key(const str& key, bool predict);
  // True once after the multi-tap entry itself injected "F_BACK".
  bool take_multitap_back();
  // The Edit state with the request's fields, returning to the current
  // state; its auxiliary buffer and target name emptied.
  void open_edit(const edit_request& request);
  // A document key's label (slot 0..3 is soft key 60..63).
  void set_document_label(int slot, const str& label);
  str document_label(int slot) const;
  // The canvas sent to the display; the soft-key bar drawn and sent.
  void flush_display();
  void draw_softkeys();
  // Channels in the call state of that name ("connected", "ringing", ...).
  int count_calls(const str& state_name);
  void run(effect what, const str& value) { events.raise(&browser_events::run, what, value); }
  // A number dialled with the usable identity's address.
  void dial(int audio_device, const str& number);
  // An address fetched through fetch_url; `done` may run inside the call.
  void fetch(const WebUri& uri, int option, fetch_done done);
  // The selection list's selection goes to `listener` once it rested for
  // `arg` ms; none (or 0 ms) stops telling. The list's timer finds the
  // browser as its second datum.
  void set_list_listener(int arg, list_listener listener);
  static void on_list_rested(const str& timer_name, TimerManager* manager);
  void submit_input(mb_context& context);
  void update_history(mb_context& context);
  // The URL as the log shows it: no user, no password.
  static str uri_for_log(const WebUri& uri);
  void start_fetch(mb_context& context);
  void keep_shown_document(mb_context& context);
  bool expand(const str& text, const str& open, const str& close, str& out);
  // The "$[" ... "]" macros of the URL's fragment expanded; false, with
  // the error page shown, when they grew past their bound.
  bool expand_fragment(WebUri& target);
  str take_expansion(const str& value);
  void apply_repeats(xml_tree& parent, int depth);
  void unroll_repeat(xml_tree& parent, xml_tree::child_iterator& it, int depth);
  void apply_common_attributes(const xml_tree& element);
  void draw_image(const str& bmp);
  bool choose_menu_item(mb_context& context);
  void re_arm_search(mb_context& context);
  bool dial_directory_entry(const str& key);
  str setting_for_document(const str& name);
  // A document's change of a setting, kept like one made on the settings
  // screens.
  void set_setting(const str& name, const str& value);
  void register_dollar(const char* name, std::function<str(const str& arg)> fn);
  void add_message_vars();
  // Opens the message screen: from the text show_message has just read
  // when it hands it on, else read again.
  void open_message_screen();

  gui_display& display_;
  gui_edit& edit_;
  Canvas& canvas_;
  gui_settings_view& settings_;
  gui_state_machine& machine_;
  SelectionListCtx& list_;
  gui_fetch& fetch_;
  url_fetch_fn fetch_url_;
  gui_audio& audio_;
  gui_calls& calls_;
  gui_identities& identities_;
  CallListsUtils& call_lists_;
  ContactUtils& contacts_;
  timeout& state_timer_;
  document_cache documents_;
  list<mb_context> contexts_;
  list<mb_var> global_vars_;
  // The name bits of the global records (see MbAddVar): a lookup of a
  // name outside them skips the walk.
  std::bitset<kNameBits> global_names_;
  TimerManager timers_;
  // The display throttle: while armed, a parse waits for it (redraw_pending_).
  timeout display_timer_;
  int redraw_pending_ = 0;
  timeout loading_timer_;
  timeout error_timer_;
  timeout fetch_timer_;
  int loading_frame_ = 0;
  int repeat_budget_ = 0;  // bytes Repeats may still produce in this parse
  // Bytes the running expansion may still add, and whether it met its
  // bound; nested expansions share them.
  int expansion_left_ = 0;
  bool expansion_overflow_ = false;
  int expansion_depth_ = 0;
  // Bytes the macros of the running parse may still add (-1: no parse),
  // and whether one of its expansions met a bound.
  int parse_budget_ = -1;
  bool parse_overflowed_ = false;
  int next_context_id_;
  str last_key_;
  // The document's listener of the selection list, and its delay.
  list_listener list_listener_;
  int list_listener_arg_ = 0;

  str msg_title_;
  str msg_text_;
  str msg_timeout_;
  gui_state msg_return_state_ = gui_state::none;
  // The message screen as show_message read it, only while its state
  // change runs.
  str msg_screen_text_;
  WebUri msg_screen_uri_;
  int msg_handle_ = 0;
  int msg_locked_ = 0;

  // Fetch results check this before touching the browser: a fetch may
  // answer after the browser is gone.
  std::shared_ptr<int> alive_;

  calls_answers calls_answers_;
  call_list_answers call_list_answers_;
};

// Registers the pop-up message's state and the document over the screens
// (browser_states.cpp); `b` outlives the stack's use of them.
void register_browser_states(gui_screen_stack& stack, browser& b);

}  // namespace minibrowser
