/*
 * Implements the test double around the minibrowser and the fixture that wires it to real GUI
 * parts. The browser's events, settings and fetches arrive at fake_host, which writes them as
 * lines to `calls` or keeps them in `fetches` until a test calls answer(). Key presses go through
 * the browser first and reach the state machine only if the document passes them on. Time is
 * manual, so timers run only while advance() steps the clock. SetUp and TearDown depend on their
 * order, because the event subscription and the screens refer to the browser.
 */
#include "fake_host.h"

#include "core/files.h"
#include "core/uri.h"
#include "settings/language.h"

using namespace minibrowser;

// The host is the fixture's first member, so the fonts are loaded before the display and the other
// members are built.
fake_host::fake_host() { Canvas::LoadFonts(); }

void fake_host::record(const char* name, const str& args) {
  std::string line = name;
  if (!args.empty()) line += std::string(" ") + args.c_str();
  calls.push_back(line);
}

// Matches on the start of the line, not on whole words; "dtmf" may give "dtmf 1 | dtmf 0". The
// result is empty if nothing matches.
std::string fake_host::calls_with(const std::string& prefix) const {
  std::string out;
  for (const std::string& line : calls) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    if (!out.empty()) out += " | ";
    out += line;
  }
  return out;
}

bool fake_host::called(const std::string& line) const {
  for (const std::string& c : calls)
    if (c == line) return true;
  return false;
}

void fake_host::answer(int status, const str& body) {
  // A failed ASSERT only leaves this function; the calling test runs on.
  ASSERT_FALSE(fetches.empty());
  pending_fetch f = fetches.front();
  // The entry is removed before its callback runs, because the callback may start another fetch
  // and so change the vector.
  fetches.erase(fetches.begin());
  f.done(status, body);
}

// Used as a hook that tells of a drawing; the status text itself is left as it is.
void fake_host::list_screen::status_line_text(str&) { host_.record("list_draw", str(host_.selection.size(), 0)); }

bool fake_host::on_key(const str& key) {
  record("on_key", key);
  return machine != nullptr && machine->on_key(key);
}

void fake_host::fetch(const WebUri& uri, int option, fetch_done done) {
  record("fetch", uri.ToString());
  if (uri.HasScheme("file")) {
    str path = local_file_of_uri(uri);
    // The callback runs before fetch() returns. A URI that maps to no local path still gets status
    // 200, with an empty body.
    done(200, path.empty() ? str() : file_read(path));
    return;
  }
  pending_fetch f;
  f.uri = uri;
  f.option = option;
  f.done = std::move(done);
  fetches.push_back(f);
}

url_fetch_fn fake_host::fetcher() {
  return [this](const WebUri& uri, fetch_callback done, const str& tag, int option) {
    // The URI and tag are captured by value because the answer may come long after the caller's
    // references are gone. answer() then needs to supply only status and body.
    fetch(uri, option, [uri, tag, done = std::move(done)](int status, const str& body) {
      if (done) done(uri, tag, status, body);
    });
  };
}

void counted_flushes::flush_overlay() {
  ++host_.flushes;
  if (canvas == nullptr) return;
  // A text at x 5, y 53 marks the loading screen. Without a canvas only the flush itself is
  // counted.
  for (const str& item : canvas->screen_texts)
    if (item.starts_with("5 53 ")) ++host_.loading_frames;
}

bool fake_settings_view::setting_bool(int id, int index) {
  if (id == sid::show_redundant_context_keys && index < 0) return host_.redundant_context_keys;
  return gui_settings_view::setting_bool(id, index);
}

bool fake_settings_view::setting_by_name(const str& name, str& value, bool allow_passwords) {
  const str* v = host_.settings.find(name);
  if (v == nullptr) return false;
  // Reports the setting as existing but leaves `value` untouched, so a password is not handed out.
  if (name.contains("pass") && !allow_passwords) return true;
  value = *v;
  return true;
}

bool fake_settings_view::set_setting_by_name(const str& name, const str& value) {
  // Recorded before the lookup, so a write to an unknown name appears in the log although it is
  // refused.
  host_.record("set_setting", name + "=" + value);
  if (host_.settings.find(name) == nullptr) return false;
  host_.settings.insert(name, value);
  return true;
}

void fake_settings_view::toggle_setting_by_name(const str& name) {
  host_.record("toggle_setting", name);
  str* v = host_.settings.find(name);
  // Any value other than "on" becomes "on". Unknown names are recorded but not created.
  if (v != nullptr) *v = *v == "on" ? str("off") : str("on");
}

str fake_settings_view::text(int id) {
  const char* key = lang_key_of(id);
  return key != nullptr && *key != 0 ? str(key) : str("...");
}

void fake_host::remove_cmd(str& definition) {
  int blank = definition.find(' ');
  // "speed 123" becomes "123". A definition with another first word, or without a blank, stays
  // unchanged.
  if (blank > 0 && (definition.left(blank) == "speed" || definition.left(blank) == "line"))
    definition = definition.substr(blank + 1);
}

void fake_host::run(effect what, const str& value) {
  // Indexed by the numeric value of the effect, so the names must keep the order of the enum, and
  // a new effect needs its name at the same position.
  static const char* const names[] = {"notify_identities",
                                      "reset_swupd_failed",
                                      "clear_swupd_failed_flag",
                                      "check_firmware",
                                      "software_update",
                                      "software_update_start",
                                      "software_update_cancel",
                                      "look_up_firmware_via_dns",
                                      "barge_in",
                                      "agent_key"};
  record("run", str(names[static_cast<int>(what)]) + (value.empty() ? str() : str(" ") + value));
}

str fake_settings_view::setting(sid::setting_name id) {
  if (id == sid::outgoing_identity) return "3";
  if (id == sid::phone_type) return "Deskphone";
  if (id == sid::number_simultaneous_calls) return "off";  // its default: the calls may place one
  return str();
}

str fake_settings_view::setting(aid::array_setting_name id, int index) {
  return id == aid::user_realname ? str("identity ") + str(index, 0) : str();
}

// --- fixture ---------------------------------------------------------------------

void mb_test::SetUp() {
  log_set_stderr(false);
  log_set_level(LOG_DEBUG2);
  log_clear();
  clock_set_manual(true);
  clock_set_ms(1000000);
  // Kept so that TearDown can put it back; the base directory is shared by the whole process.
  old_base_ = file_uri_base_dir();
  set_file_uri_base_dir(str(PHONE_TEST_SOURCE_ROOT "/"));
  flush_target.canvas = &display.canvas;
  display.init_softkey_labels();
  b = std::make_unique<browser>(display, edit, view, machine, host.selection, fetch, host.fetcher(), audio, calls,
                                identities, call_lists, contacts, state_timer);
  // Subscribes to events that belong to the browser, so this has to follow its creation.
  host_subscription.emplace(b->events, host);
  register_browser_states(screens, *b);
  host.machine = &machine;
  b->MbRegisterFunctions();
}

void mb_test::TearDown() {
  host.machine = nullptr;
  // The screen stack outlives the browser, so the overlay and the message screen are emptied, and
  // the subscription dropped, before the browser is destroyed.
  screens.set_overlay({});
  screens.register_state(gui_state::minibrowser_message, {});
  host_subscription.reset();
  b.reset();
  set_file_uri_base_dir(old_base_);
  clock_set_manual(false);
}

void mb_test::advance(int ms) {
  // Small steps let a timer that is set again by its own callback fire several times in one call.
  // advance(25) steps 10, 10 and 5 ms; advance(0) runs no timers.
  for (int t = 0; t < ms; t += 10) {
    clock_advance_ms(ms - t < 10 ? ms - t : 10);
    timeout::runDue();
  }
}

bool mb_test::press(const char* key) {
  b->set_last_key(key);
  key_route route = b->MbDispatchKey(key);
  bool handled = route.handled;
  // on_key() stands on the left of || so that it runs even when the document has already handled
  // the key.
  if (route.pass_on) handled = host.on_key(route.key) || handled;
  // The GUI redraws after every key; an active document draws itself.
  if (b->is_active()) b->display_on_minibrowser(false, false);
  // Keys come slower than the browser parses a document again.
  advance(250);
  return handled;
}

void mb_test::open(const char* xml, const char* url) { b->MbOpenUrl(xml, true, WebUri(url, true, true)); }

std::string mb_test::items() const {
  std::string out;
  for (const str& item : host.selection.items) {
    if (!out.empty()) out += "|";
    out += item.c_str();
  }
  return out;
}

std::string mb_test::shown() const {
  std::string out;
  for (const str& item : display.canvas.shown_texts) {
    // "x y text"
    int first = item.find(' ');
    int second = first < 0 ? -1 : item.find(' ', first + 1);
    if (!out.empty()) out += "|";
    out += second < 0 ? item.c_str() : item.substr(second + 1).c_str();
  }
  return out;
}

bool mb_test::page_shown(const char* title, const char* text) const {
  // The bars at both ends let a search for "|title|" match whole texts only, including the first
  // and last. The order of the lines is not checked.
  std::string texts = "|" + shown() + "|";
  if (texts.find(std::string("|") + title + "|") == std::string::npos) return false;
  for (const str& line : str(text).tokenize("\n"))
    if (texts.find(std::string("|") + line.c_str() + "|") == std::string::npos) return false;
  return true;
}

std::string mb_test::softkey_row() const {
  std::string out;
  for (int i = 0; i < 4; ++i) out += (i > 0 ? " " : "") + std::to_string(display.softkey_row[i]);
  return out;
}

bool mb_test::drawn(const char* text) const {
  // Compares the end of each entry, so a longer text that ends in these words matches too. It
  // reads the canvas as it is now, while shown() reads what was last sent.
  for (const str& item : display.canvas.screen_texts)
    if (item.ends_with(str(" ") + text)) return true;
  return false;
}
