// A document's text turned into what the screen shows: the history entry,
// the sub-document, the templates, and each object element handed to the
// parser of its kind after the handling every kind shares (soft keys,
// LEDs, title, delayed fetch, screen ownership and the root attributes).

#include "core/log.h"
#include "core/text_util.h"
#include "gui/audio/audio.h"
#include "gui/base/services.h"
#include "gui/minibrowser/browser.h"
#include "gui/minibrowser/private.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace minibrowser {

namespace {

const char* const kRootNames[17] = {
    "QeltIPPhoneImageFile",  "QeltIPPhoneImage",     "QeltIPPhoneMenu",      "QeltIPPhoneText",
    "QeltIPPhoneInput",      "QeltIPPhoneDirectory", "QeltIPPhoneTbook",     "Exit",
    "QeltIPPhoneBatch",      "QeltIPPhoneStream",    "CiscoIPPhoneImageFile", "CiscoIPPhoneImage",
    "CiscoIPPhoneMenu",      "CiscoIPPhoneText",     "CiscoIPPhoneInput",    "CiscoIPPhoneDirectory",
    "CiscoIPPhoneGraphicMenu"};

// Comments, declarations and text between elements are no objects.
bool is_object_candidate(const xml_tree& element) {
  const str& tag = element.GetTagName();
  return !tag.empty() && tag[0] != '!' && tag[0] != '?';
}

}  // namespace

bool is_minibrowser_root_name(const str& name) {
  for (const char* root : kRootNames)
    if (name == root) return true;
  return false;
}

bool tag_is_one_of(const str& name, std::initializer_list<const char*> tags) {
  for (const char* tag : tags)
    if (name == tag) return true;
  return false;
}

str xml_attribute_or_child_text(const xml_tree& element, const char* attribute, const char* child) {
  str value = element.GetAttribute(attribute);
  if (!value.empty()) return value;
  auto it = element.FindChild(child);
  return it.valid() ? it->GetText() : str();
}

str xml_item_name(const xml_tree& element) { return xml_attribute_or_child_text(element, "name", "Name"); }
str xml_item_title(const xml_tree& element) { return xml_attribute_or_child_text(element, "title", "Title"); }

// The macros of one parse share a budget; the parse before (a parse may
// run inside another's state change) gets its own back afterwards.
class browser::parse_budget {
 public:
  explicit parse_budget(browser& b) : b_(b), budget_(b.parse_budget_), overflowed_(b.parse_overflowed_) {
    b.parse_budget_ = kMaxParseExpansion;
    b.parse_overflowed_ = false;
  }
  ~parse_budget() {
    b_.parse_budget_ = budget_;
    b_.parse_overflowed_ = overflowed_;
  }
  parse_budget(const parse_budget&) = delete;
  parse_budget& operator=(const parse_budget&) = delete;
  bool overflowed() const { return b_.parse_overflowed_; }

 private:
  browser& b_;
  int budget_;
  bool overflowed_;
};

void browser::MbParseDocument() {
  if (contexts_.empty()) return;
  mb_context* c = &current();
  if (c->xml.empty()) {
    MbClose();
    return;
  }
  parse_budget budget(*this);
  update_history(*c);
  str sub;
  find_pair_value(c->fragment, "sub", sub);
  if (!sub.empty() && sub[0] != '/') sub = str("/QeltIPPhoneBatch/") + sub;
  c->load_state = mb_parsing;
  for (int slot = 0; slot < 4; ++slot) set_document_label(slot, str());

  // The kept tree as it stands, or a copy when templates rewrite it.
  std::shared_ptr<const document_cache::document> kept = documents_.shared(c->xml);
  xml_tree rewritten;
  if (kept->has_templates) {
    rewritten = kept->tree;
    MbApplyRepeats(rewritten);
    if (MbHasAnyVars()) MbApplyConditions(rewritten);
  }
  const xml_tree& tree = kept->has_templates ? rewritten : kept->tree;

  int count = contexts_.count();
  bool done = false;
  if (!sub.empty()) {
    const xml_tree& selected = tree.Xpath(sub);
    if (selected.IsValid() && &selected != &tree) {
      xml_tree object = selected;
      MbParseObject(object);
      if (contexts_.count() < count || !holds(c)) return;
      done = c->load_state == mb_shown;
    }
  }
  if (!done) {
    for (const xml_tree& element : tree.GetChildList()) {
      if (!is_object_candidate(element)) continue;
      MbParseObject(element);
      if (contexts_.count() < count || !holds(c)) return;
      if (c->load_state == mb_shown) break;
    }
  }
  if (contexts_.empty()) return;
  if (budget.overflowed() && holds(c) && c == &current()) {
    // A document whose macros grow past their bounds is not shown.
    log_printf(LOG_WARN, LOG_MOD_GUI, "Minibrowser: document refused, its macros expand too far\n");
    MbShowErrorAndGoBack(settings_.text(lang_title_error), settings_.text(lang_bad_xml_response));
    return;
  }
  c = &current();
  if (c->shown != 0 && (c->owner_state == machine_.state || c->owner_state == gui_state::none) &&
      c->load_state != mb_shown)
    MbShowErrorAndGoBack(settings_.text(lang_title_error), settings_.text(lang_bad_xml_response));
}

// Before a document is shown: the entry of the document it replaces keeps
// that one's selection, and the new URL becomes the newest entry.
void browser::update_history(mb_context& c) {
  if (!c.history.empty()) {
    bool same = c.history.back().uri == c.uri;
    if (c.track == 0 || same) {
      // The entry on screen is replaced: the one before keeps its own
      // selection, and the context's saved selection (the list's place,
      // or what going back restores) stays for the document.
      c.history.pop_back();
    } else {
      c.history.back().index = list_.selected_index();
      c.history.back().row = static_cast<int>(list_.get_cursor_row());
      c.forget_selection();
    }
  }
  mb_url entry;
  entry.uri = c.uri;
  c.push_history(entry);
  c.track = 1;
}

void browser::MbParseObject(const xml_tree& element) {
  if (contexts_.empty()) return;
  const str& tag = element.GetTagName();
  if (tag == "QeltIPPhoneBatch") {
    for (const xml_tree& child : element.GetChildList()) {
      if (!is_object_candidate(child)) continue;
      MbParseObject(child);
      return;
    }
    return;
  }
  mb_context* c = &current();
  MbParseCommon(element);
  if (!holds(c) || c != &current()) return;
  if (tag_is_one_of(tag, {"QeltIPPhoneMenu", "CiscoIPPhoneMenu", "CiscoIPPhoneGraphicMenu"})) MbParseMenu(element);
  else if (tag_is_one_of(tag, {"QeltIPPhoneText", "CiscoIPPhoneText"})) MbParseText(element);
  else if (tag_is_one_of(tag, {"QeltIPPhoneInput", "CiscoIPPhoneInput"})) MbParseInput(element);
  else if (tag_is_one_of(tag, {"QeltIPPhoneDirectory", "CiscoIPPhoneDirectory"})) MbParseDirectory(element);
  else if (tag == "QeltIPPhoneTbook") MbParseTbook(element);
  else if (tag_is_one_of(tag, {"QeltIPPhoneImageFile", "CiscoIPPhoneImageFile"})) MbParseImageFile(element);
  else if (tag_is_one_of(tag, {"QeltIPPhoneImage", "CiscoIPPhoneImage"})) MbParseImage(element);
  else if (tag == "Exit") MbClose();
}

void browser::MbParseCommon(const xml_tree& element) {
  if (contexts_.empty()) return;
  // The screen's owner first: leaving the GUI state for Minibrowser may
  // empty the list, its title and the document's keys.
  mb_context* c = &current();
  apply_common_attributes(element);
  if (!holds(c) || c != &current()) return;
  MbParseSoftKeys(element);
  MbApplyLeds(element);
  MbSetTitle(element);
  MbParserFetch(element);
}

void browser::apply_common_attributes(const xml_tree& element) {
  mb_context* c = &current();
  c->relevant = element.GetAttribute("state") == "relevant" ? 1 : 0;
  if (c->relevant != 0) {
    c->owner_state = machine_.state;
  } else if (c->owner_state == gui_state::none && machine_.state != gui_state::minibrowser) {
    c->owner_state = gui_state::minibrowser;
    machine_.goto_state(gui_state::minibrowser);
    if (contexts_.empty() || !holds(c)) {
      log_printf(LOG_ERROR, LOG_MOD_GUI, "Something went wrong with minibrowser states. Abort!\n");
      return;
    }
  }
  str track = element.GetAttribute("track");
  if (!track.empty()) c->track = parse_bool(track, true) ? 1 : 0;
  str predict = element.GetAttribute("predict");
  if (!predict.empty()) c->predict = parse_bool(MbExpand(predict), true) ? 1 : 0;
  str dtmf = element.GetAttribute("dtmf");
  if (dtmf.empty()) {
    c->dtmf = -1;
    return;
  }
  bool on = parse_bool(MbExpand(dtmf), true);
  c->dtmf = on ? 1 : 0;
  events.raise(&browser_events::cmc_for_active_call, on);
  audio_.send_dtmf_settings(on);
}

void browser::MbSetTitle(const xml_tree& element) {
  if (contexts_.empty()) return;
  str title = xml_item_title(element);
  if (title.empty()) title = xml_item_name(element);
  list_.set_title(MbExpand(title));
  current().has_title = list_.get_title().empty() ? 0 : 1;
}

void browser::MbParserFetch(const xml_tree& element) {
  if (contexts_.empty()) return;
  auto fetch = element.FindChild("fetch");
  if (!fetch.valid()) return;
  int delay = MbExpand(fetch->GetAttribute("mil")).to_int(0);
  str url = fetch->GetText().trim();
  if (url.empty() || delay <= 0) return;
  mb_context& c = current();
  WebUri target = c.document_uri(url);
  if (!may_follow(target, false)) return;
  c.fetch_uri = target;
  // A document cannot make the phone reload it more than once a second.
  if (delay < kMinFetchDelayMs) delay = kMinFetchDelayMs;
  TIMEOUT_START(fetch_timer_, delay, &browser::MbOnFetchTimer, 0, this, nullptr);
}

void browser::MbApplyLeds(const xml_tree& object) {
  if (contexts_.empty()) return;
  current().leds.clear();
  for (const xml_tree& child : object.GetChildList())
    if (child.GetTagName() == "Led") MbApplyLed(child);
}

void browser::MbApplyLed(const xml_tree& led) {
  if (contexts_.empty()) return;
  str number_text = led.GetAttribute("number");
  int number = number_text.is_number() ? number_text.to_int(0) : 0;
  current().leds.push_back(str(number, 0));
  events.raise(&browser_events::set_led_by_name, number, led.GetText(), led.GetAttribute("color"));
}

void browser::MbResetListDocument(int doc_type, const xml_tree&) {
  if (contexts_.empty()) return;
  mb_context& c = current();
  c.doc_type = doc_type;
  c.query_uri.Clear();
  c.submit_uri.Clear();
  c.query_delay.clear();
  c.submit_key.clear();
  c.sort = 0;
  c.items.clear();
  c.item_data.clear();
  c.item_icons.clear();
  str title = list_.get_title();
  list_.clear();
  list_.set_title(title);
}

}  // namespace minibrowser
