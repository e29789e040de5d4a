// The display step: a context's load state driven from fetching through
// parsing to shown, the results of fetches matched to the context that
// asked, at most one parse per 200 ms, the loading screen of a fetch that
// takes longer than 2 s, and the error page before going back.

#include <cmath>

#include "core/log.h"
#include "core/text_util.h"
#include "core/var_set.h"
#include "device/bmp.h"
#include "device/canvas.h"
#include "gui/base/services.h"
#include "gui/display/display.h"
#include "gui/minibrowser/browser.h"
#include "settings/language.h"

namespace minibrowser {

namespace {

constexpr int kLoadingDelayMs = 2000;
// Wait between two steps of the ring once it is on the display: eleven frames at 100 ms make one
// turn in 1.1 s.
constexpr int kLoadingStepMs = 100;
constexpr int kErrorPageMs = 1500;
constexpr int kDisplayThrottleMs = 200;
constexpr int kFetchOption = 100;
constexpr int kLoadingFrames = 11;
constexpr int kFrameWidth = 26;
constexpr int kFrameHeight = 29;

// Indexed by the context's anim_step, 0 to 6. Entries 0 and 6 are equal, so the reset from 6 to 0
// in MbDrawLoadingFrame doesn't show.
const char* const kLoadingTexts[7] = {"loading   ", "loading.  ", "loading.. ", "loading...",
                                      "loading.. ", "loading.  ", "loading   "};

// Frame k: a ring of eleven dots with a larger one at position k, turning
// clockwise.
str make_loading_frame(int k) {
  list<int> dark;
  const double cx = 12.5;
  const double cy = 14.0;
  for (int dot = 0; dot < kLoadingFrames; ++dot) {
    // Dot 0 sits at the top: its angle is -90 degrees, which gives the centre (12.5, 4).
    double angle = 2.0 * M_PI * dot / kLoadingFrames - M_PI / 2;
    double px = cx + 10.0 * std::cos(angle);
    double py = cy + 10.0 * std::sin(angle);
    double radius = dot == k ? 2.6 : 1.2;
    // Neighbouring dots are about 5.6 pixels apart and the largest two radii add up to 3.8, so no
    // pixel is listed twice.
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x)
        if ((x - px) * (x - px) + (y - py) * (y - py) <= radius * radius) dark.push_back(y * kFrameWidth + x);
  }
  return bmp_from_pixels(kFrameWidth, kFrameHeight, dark);
}

// The frames are built on the first call and kept from then on. k must be 0..10, since the result
// of at() is dereferenced unchecked.
const str& loading_frame(int k) {
  static const list<str> frames = [] {
    list<str> all;
    for (int i = 0; i < kLoadingFrames; ++i) all.push_back(make_loading_frame(i));
    return all;
  }();
  return *frames.at(k);
}

bool is_fetchable_scheme(const WebUri& uri) {
  str scheme = uri.GetScheme().to_lower();
  return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "tftp" || scheme == "qelt";
}

}  // namespace

// A load that failed never reached the history: a placeholder stands for
// it, so that going back after the error page returns to the document
// shown before instead of the one before that.
void browser::keep_shown_document(mb_context& c) {
  // Without a history there is no shown document to return to, so no placeholder is added.
  if (c.history.empty()) return;
  // The list stays where it was when the document is fetched again.
  c.history.back().index = list_.selected_index();
  // Both positions are written before the placeholder is pushed, because back() names the
  // placeholder afterwards.
  c.history.back().row = static_cast<int>(list_.get_cursor_row());
  c.history.push_back(mb_url());
}

// Drops a redraw that was waiting as well, so the next parse request runs at once.
void browser::reset_display_timer() {
  display_timer_.stop();
  redraw_pending_ = 0;
}

// With reparse a shown document goes back to mb_parse, while a context that is loading or waiting
// keeps its state and is parsed when its reply comes. Without it the state alone decides between
// parsing, fetching and a new layout.
void browser::display_on_minibrowser(bool reparse, bool from_timer) {
  if (contexts_.empty()) return;
  mb_context& c = current();
  // A closing context is not parsed again: its error page stays.
  if (reparse && c.load_state != mb_load && c.load_state != mb_wait && c.load_state != mb_load_quiet &&
      c.load_state != mb_close)
    c.load_state = mb_parse;
  switch (c.load_state) {
    case mb_parse: {
      // Requests within 200 ms of a parse only leave a mark. With requests at 0, 50 and 120 ms,
      // the first parses at once and the other two share one parse when the timer fires at 200 ms.
      if (display_timer_.armed()) {
        redraw_pending_ = 1;
        return;
      }
      loading_timer_.stop();
      error_timer_.stop();
      // Parsing can close the context. A smaller count afterwards means that c may be gone, so
      // nothing more is done for it.
      int count = contexts_.count();
      MbParseDocument();
      if (contexts_.count() < count) return;
      if (!from_timer) {
        redraw_pending_ = 0;
        TIMEOUT_START(display_timer_, kDisplayThrottleMs, &browser::mb_display_timer_callback, 0, this, nullptr);
      }
      return;
    }
    case mb_load:
    case mb_load_quiet:
      start_fetch(c);
      return;
    default:
      MbRelayoutList();
      return;
  }
}

// Only mb_load arms the loading screen; mb_load_quiet leaves the shown page alone. Both become
// mb_wait before the request goes out, so a further display call doesn't send it again.
void browser::start_fetch(mb_context& c) {
  if (c.load_state == mb_load) {
    loading_frame_ = 0;
    c.anim_step = 0;
    TIMEOUT_START(loading_timer_, kLoadingDelayMs, &browser::minibrowser_handle_loading_timeout, 0, this, nullptr);
  }
  c.load_state = mb_wait;
  if (!c.uri.IsSet()) {
    loading_timer_.stop();
    c.load_state = mb_close;
    c.doc_type = mb_doc_none;
    return;
  }
  fetch_timer_.stop();
  // Taken now, while the list still holds the old document's items.
  c.last_selected_id = selected_item_id();
  // Variables are expanded in a copy. The context's URI keeps them unexpanded, so a later reload
  // expands them with the values of that time.
  WebUri target = c.uri;
  str query = target.GetQuery();
  if (!MbExpandLater(query)) {
    keep_shown_document(c);
    MbShowErrorAndGoBack(settings_.text(lang_title_error), settings_.text(lang_bad_xml_response));
    return;
  }
  target.SetQuery(query);
  if (!is_fetchable_scheme(target)) {
    log_printf(LOG_ERROR, LOG_MOD_GUI, "unsupported scheme in URL: %s\n", uri_for_log(target).c_str());
    keep_shown_document(c);
    MbShowErrorAndGoBack(settings_.text(lang_title_error), settings_.text(lang_bad_server_response));
    return;
  }
  // The reply may come after the browser or the context is gone. The weak pointer covers the
  // browser; the context is named by its id instead of by a reference.
  std::weak_ptr<int> alive = alive_;
  str id(c.id, 0);
  fetch(target, kFetchOption, [this, alive, target, id](int status, const str& body) {
    if (!alive.expired()) MbOnFetch(target, id, status, body);
  });
}

void browser::mb_display_timer_callback(void* self, void*) {
  browser* b = static_cast<browser*>(self);
  if (!b->is_active() || b->redraw_pending_ == 0) return;
  // Cleared before the parse, so that a request made during it can set the mark again.
  b->redraw_pending_ = 0;
  b->display_on_minibrowser(true, true);
}

// Only the current context takes a reply. One for a context that has closed, or that another now
// covers, is dropped here.
void browser::MbOnFetch(const WebUri& uri, const str& id, int status, const str& body) {
  if (!is_active()) return;
  if (!id.empty() && id == str(current().id, 0)) {
    MbOnFetchUrl(uri, id, status, body);
    return;
  }
  log_printf(LOG_DEBUG2, LOG_MOD_GUI,
             "Discarding URL fetch %s, originating minibrowser instance already closed\n",
             uri_for_log(uri).c_str());
}

void browser::MbOnFetchUrl(const WebUri& uri, const str&, int status, const str& body) {
  if (contexts_.empty()) return;
  mb_context& c = current();
  // Read before the timer is stopped, as stopping disarms it. Until the first frame anim_step is 0
  // and the old page is still on the display, so an empty reply then needs no going back.
  bool loading_shown = loading_timer_.armed() && c.anim_step != 0;
  loading_timer_.stop();
  if (status < 200 || status > 299) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Could not access requested minibrowser xml %s. HTTP status code: %i \n",
               uri_for_log(uri).c_str(), status);
    keep_shown_document(c);
    MbShowHttpError(status);
    return;
  }
  if (body.empty()) {
    log_printf(LOG_WARN, LOG_MOD_GUI, "MbOnFetchUrl: WARNING - No XML data\n");
    if (loading_shown && !c.history.empty()) {
      // The document shown before the load is fetched again.
      c.history.push_back(mb_url());
      MbGoBack(this, nullptr);
    }
    return;
  }
  c.load_state = mb_parse;
  c.xml = body;
  if (is_active()) MbRefresh();
  else MbShow();
}

// The body is parsed here just to check its root element; MbOpenUrl gets the text itself. A
// rejected or foreign reply leaves the shown document as it is.
void browser::MbOnActionUrl(const WebUri& uri, const str&, int status, const str& body) {
  if (status < 200 || status > 299) {
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Server rejected Action URL request with %d >%s<\n", status, body.c_str());
    return;
  }
  xml_tree root(body, true);
  if (root.IsValid() && is_minibrowser_root_name(root.GetTagName())) {
    MbOpenUrl(body, true, uri);
    return;
  }
  log_printf(LOG_INFO, LOG_MOD_GUI, "Action URL returned non-minibrowser data.\n");
}

void browser::MbShowHttpError(int status) {
  str code(status, 0);
  MbShowErrorAndGoBack(settings_.text(lang_title_error) + " " + code,
                       settings_.text(lang_bad_server_response) + "\n" + settings_.text(lang_error_code) + " " + code);
}

void browser::MbShowErrorAndGoBack(const str& title, const str& text) {
  if (contexts_.empty()) return;
  loading_timer_.stop();
  // mb_close keeps display_on_minibrowser from parsing over the error page until the timer goes
  // back. Callers whose document never got shown call keep_shown_document first.
  current().load_state = mb_close;
  current().doc_type = mb_doc_none;
  const int no_keys[4] = {0, 0, 0, 0};
  display_.draw_text_page(false, title, text, no_keys);
  flush_display();
  TIMEOUT_START(error_timer_, kErrorPageMs, &browser::MbGoBack, 0, this, nullptr);
}

void browser::minibrowser_handle_loading_timeout(void* self, void*) {
  browser* b = static_cast<browser*>(self);
  if (!b->is_active()) return;
  Canvas& canvas = b->canvas_;
  canvas.Clear();
  canvas.DrawText(5, 53, 9, uri_for_log(b->current().uri), false, false, 0);
  b->MbDrawLoadingImage();
  // Starts itself again for each frame, until a reply, a parse or an error page stops the timer or
  // the browser is no longer active.
  TIMEOUT_START(b->loading_timer_, kLoadingStepMs, &browser::minibrowser_handle_loading_timeout, 0, b, nullptr);
}

void browser::MbDrawLoadingImage() {
  if (contexts_.empty()) return;
  int k = loading_frame_;
  // The text changes twice a turn, at frames 0 and 7, so it stands for 700 ms and 400 ms in turn.
  if (k == 0 || k == 7) ++current().anim_step;
  MbDrawLoadingFrame(loading_frame(k));
  loading_frame_ = k >= kLoadingFrames - 1 ? 0 : k + 1;
  flush_display();
}

void browser::MbDrawLoadingFrame(const str& bmp) {
  if (contexts_.empty()) return;
  Canvas& canvas = canvas_;
  Image image(bmp);
  canvas.DrawImage(48, 6, image, 0, image.width, false, true);
  mb_context& c = current();
  if (c.anim_step >= 0 && c.anim_step < 7) canvas.DrawText(1, 35, 0, kLoadingTexts[c.anim_step], false, false, 0);
  // Reset after drawing: step 6 is drawn at frame 7, frames 8 to 10 draw step 0, and the next
  // frame 0 raises it to 1. The index thus stays within the seven texts.
  if (c.anim_step > 5) c.anim_step = 0;
}

void browser::MbOnFetchTimer(void* self, void*) {
  browser* b = static_cast<browser*>(self);
  if (!b->is_active()) return;
  mb_context* c = &b->current();
  // A copy, because load() works on the very context that owns fetch_uri.
  WebUri target = c->fetch_uri;
  c->load(target, false, false);
  // load() may have closed the context; c must not be touched then.
  if (!b->holds(c)) return;
  c->load_state = mb_load_quiet;
  b->display_on_minibrowser(false, false);
}

}  // namespace minibrowser
