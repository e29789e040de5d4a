// The context stack: opening documents by text, file and URL, showing,
// closing, going back, and the refresh step that acts on a context's load
// state (an Input object's Edit state ends there).

#include <ctime>

#include "core/encode.h"
#include "core/files.h"
#include "core/log.h"
#include "core/text_util.h"
#include "core/var_set.h"
#include "gui/base/services.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/minibrowser/browser.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"

namespace minibrowser {

browser::browser(gui_display& display, gui_edit& edit, gui_settings_view& settings, gui_state_machine& machine,
                 SelectionListCtx& list, gui_fetch& fetch, url_fetch_fn fetch_url, gui_audio& audio,
                 gui_calls& calls, gui_identities& identities, CallListsUtils& call_lists, ContactUtils& contacts,
                 timeout& state_timer)
    : display_(display),
      edit_(edit),
      canvas_(display.canvas),
      settings_(settings),
      machine_(machine),
      list_(list),
      fetch_(fetch),
      fetch_url_(std::move(fetch_url)),
      audio_(audio),
      calls_(calls),
      identities_(identities),
      call_lists_(call_lists),
      contacts_(contacts),
      state_timer_(state_timer),
      next_context_id_(static_cast<int>(time(nullptr))),
      alive_(std::make_shared<int>(0)),
      calls_answers_(*this, calls.events),
      call_list_answers_(*this, call_lists.events) {}

browser::~browser() {
  alive_.reset();
  // The list's timer would find a browser that is gone.
  if (list_.inform_target == this) {
    list_.set_inform_callback(0, nullptr);
    list_.inform(str());
  }
  loading_timer_.stop();
  error_timer_.stop();
  fetch_timer_.stop();
  display_timer_.stop();
}

bool browser::is_active() const {
  if (contexts_.empty()) return false;
  const mb_context& c = contexts_.back();
  return c.shown != 0 && (c.owner_state == machine_.state || c.owner_state == gui_state::none);
}

mb_context& browser::push_context() { return *contexts_.emplace_back(*this); }

bool browser::holds(const mb_context* context) const {
  // Mostly asked of the current context, the newest.
  if (!contexts_.empty() && &contexts_.back() == context) return true;
  for (const mb_context& c : contexts_)
    if (&c == context) return true;
  return false;
}

void browser::erase_context(const mb_context* context) {
  for (auto it = contexts_.begin(); it.valid(); ++it) {
    if (&*it != context) continue;
    contexts_.erase(it);
    return;
  }
}

void browser::MbOpenUrl(const str& text, bool new_context, const WebUri& uri) {
  if (new_context || contexts_.empty()) push_context();
  mb_context& c = current();
  c.load_state = mb_parse;
  c.xml = text;
  c.load(uri, false, false);
  if (!holds(&c) || &c != &current()) return;
  if (c.load_state != mb_shown) MbShow();
}

bool browser::MbOpenXml(const str& path, bool new_context, const str& fragment, bool trusted) {
  WebUri uri;
  // Only a file that, links resolved, lies inside the page folder.
  str text = documents_.screen_text(path, file_uri_base_dir(), uri);
  if (text.empty()) {
    log_printf(LOG_ERROR, LOG_MOD_GUI, "Minibrowser: built-in screen %s is missing\n", path.c_str());
    return false;
  }
  if (new_context) push_context();
  if (!fragment.empty()) uri.SetFragment(fragment);
  if (trusted) uri.SetTrusted(true);
  MbOpenUrl(text, false, uri);
  return true;
}

void browser::MbLoadUrl(const WebUri& uri, bool new_context, bool force) {
  if (new_context || contexts_.empty()) push_context();
  mb_context& c = current();
  c.load_state = mb_load;
  c.doc_type = mb_doc_none;
  c.load(uri, false, force);
  if (!holds(&c) || &c != &current()) return;
  if (c.load_state != mb_shown) MbShow();
}

void browser::MbShow() {
  if (contexts_.empty()) push_context();
  if (!is_active()) {
    current().shown = 1;
    current().track = 1;
  }
  display_on_minibrowser(false, false);
}

void browser::MbClose(bool suspend, bool all) {
  loading_timer_.stop();
  fetch_timer_.stop();
  for (int slot = 0; slot < 4; ++slot) set_document_label(slot, str());
  if (contexts_.empty()) return;
  if (all) {
    clear_contexts();
    machine_.goto_best_state(true);
    return;
  }
  if (suspend) return;
  mb_context* c = &current();
  c->handler.Release(0);
  if (!holds(c) || c != &current()) return;
  if (c->relevant != 0) {
    contexts_.pop_back();
    machine_.on_key("F_CANCEL");
    machine_.DisplayState(true, false);
    return;
  }
  if (c->typed == edit_buffer()) set_edit_buffer(str());
  contexts_.pop_back();
  if (is_active()) {
    MbRefresh();
    return;
  }
  machine_.goto_best_state(true);
}

void browser::clear_contexts() {
  // Every context's clean-ups run before it goes.
  while (!contexts_.empty()) {
    mb_context* c = &current();
    c->handler.Release(0);
    erase_context(c);
  }
}

void browser::close_quietly() {
  loading_timer_.stop();
  fetch_timer_.stop();
  for (int slot = 0; slot < 4; ++slot) set_document_label(slot, str());
  if (contexts_.empty()) return;
  mb_context* c = &current();
  c->handler.Release(0);
  if (holds(c)) erase_context(c);
}

void browser::MbSetListCallback(mb_context& context, int arg, list_listener callback) {
  context.list_inform_arg = arg;
  context.list_inform_callback = std::move(callback);
}

void browser::MbGoBack(void* self, void*) {
  browser* b = static_cast<browser*>(self);
  if (!b->is_active()) return;
  mb_context* c = &b->current();
  if (c->go_back()) {
    if (b->holds(c)) b->MbRefresh();
  } else {
    b->MbClose();
  }
}

void browser::release_key_busy() {
  if (!contexts_.empty()) current().key_taken = 0;
}

str browser::uri_for_log(const WebUri& uri) {
  WebUri shown = uri;
  shown.SetUser(str(), true);
  shown.SetPassword(str(), true);
  return shown.ToString();
}

bool browser::may_follow(const WebUri& target, bool show_error) {
  static const str kFile("file");
  if (!target.HasScheme(kFile) || contexts_.empty()) return true;
  if (current().uri.HasScheme(kFile)) return true;
  log_printf(LOG_WARN, LOG_MOD_GUI, "Minibrowser: refused local URL %s of a remote document\n",
             uri_for_log(target).c_str());
  if (show_error) MbShowErrorAndGoBack(settings_.text(lang_title_error), settings_.text(lang_bad_server_response));
  return false;
}

// The Edit state of an Input object ended with OK: the typed text goes
// into the object's URL.
void browser::submit_input(mb_context& c) {
  browser& b = *this;
  c.typed = edit_buffer();
  c.load_state = mb_load;
  c.doc_type = mb_doc_none;
  if (c.input_token.empty() && !c.input_param.empty()) {
    c.input_uri.AddQueryParameter(c.input_param, c.typed);
    events.raise(&browser_events::replace_query_variables, c.input_uri);
  } else if (!c.input_token.empty()) {
    uri_replace(c.input_uri, c.input_token, url_encode(edit_buffer(), true), WebUri::kWhole);
    if (!b.expand_fragment(c.input_uri)) {
      set_input_mode(c.input_mode);
      return;
    }
  }
  WebUri target = c.input_uri;
  c.input_uri.Clear();
  set_input_mode(c.input_mode);
  if (!b.may_follow(target, true)) return;
  c.load(target, false, false);
  if (!b.holds(&c)) return;
  c.load_state = mb_load;
  c.doc_type = mb_doc_none;
}

void browser::MbRefresh() {
  if (!is_active()) return;
  mb_context& c = current();
  switch (c.load_state) {
    case mb_parsing:
      return;
    case mb_close:
      MbClose();
      return;
    case mb_shown:
      if (c.doc_type != mb_doc_input) break;
      {
        // The Edit state has ended; its last key decides.
        str key = last_key_;
        if (key == "F_ABORT") {
          MbClose();
          return;
        }
        if (key == "CANCEL" || key == "F_CANCEL") {
          MbOnKey("F_CANCEL");
          return;
        }
        if (key == "F_OK" || key == "ENTER") {
          submit_input(c);
          if (contexts_.empty()) return;
        }
      }
      break;
    default:
      break;
  }
  display_on_minibrowser(true, false);
}

}  // namespace minibrowser
