// The object kinds other than the menu: a text page, a one-field input
// form handed to the Edit state, a directory of names and numbers, the
// phone book, and pictures fetched by URL or carried in the document.

#include "core/encode.h"
#include "core/log.h"
#include "device/canvas.h"
#include "gui/audio/audio.h"
#include "gui/base/services.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/minibrowser/browser.h"
#include "gui/minibrowser/private.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace minibrowser {

namespace {

constexpr int kTextWidth = 124;
constexpr int kPasswordEditType = 11;

struct input_kind {
  const char* flags;
  text_mode input_mode;
  int edit_type;
};

const input_kind kInputKinds[] = {
    {"A", text_mode::lower, 4},  {"T", text_mode::digits, 13}, {"N", text_mode::digits, 0},
    {"E", text_mode::digits, 4}, {"U", text_mode::upper, 14},  {"L", text_mode::lower, 15},
    {"P", text_mode::lower, 11}, {"PN", text_mode::digits, 11},
};

uint32_t le32(const str& data, int at) {
  if (at < 0 || at + 4 > data.length()) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + at;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int le16(const str& data, int at) {
  if (at < 0 || at + 2 > data.length()) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + at;
  return p[0] | (p[1] << 8);
}

// The page text cut at "<br/>", or at "<br>" when it has no "<br/>";
// every piece counts, an empty page gives none.
list<str> page_lines(const str& page) {
  list<str> lines;
  if (page.empty()) return lines;
  static const str kClosedBreak("<br/>");
  static const str kOpenBreak("<br>");
  const str& separator = page.find(kClosedBreak, true) >= 0 ? kClosedBreak : kOpenBreak;
  int start = 0;
  while (true) {
    int at = page.find(separator, true, start);
    if (at < 0) {
      lines.push_back(xml_unescape(page.substr(start)));
      return lines;
    }
    lines.push_back(xml_unescape(page.substr(start, at)));
    start += at + separator.length();
  }
}

// The longest head of the text of at most `limit` bytes that ends where a
// UTF-8 character does.
str utf8_head(const str& text, int limit) {
  if (text.length() <= limit) return text;
  int cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  return text.left(cut);
}

int location(const xml_tree& object, const char* tag) {
  str text = child_text(object, tag).trim();
  return text.is_number() ? text.to_int(0) : 0;
}

}  // namespace

// A one-bit BMP whose rows, as its header gives them, lie inside the data.
bool bmp_fits(const str& bmp) {
  if (bmp.length() < 62 || bmp[0] != 'B' || bmp[1] != 'M') return false;
  long header = static_cast<int32_t>(le32(bmp, 14));
  long width = static_cast<int32_t>(le32(bmp, 18));
  long height = static_cast<int32_t>(le32(bmp, 22));
  if (header < 40 || width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
  if (le16(bmp, 28) != 1) return false;
  long row_bytes = (width + 31) / 32 * 4;
  // The palette's two entries follow the header; the rows follow them.
  return 14 + header + 8 + row_bytes * height <= bmp.length();
}

void browser::MbParseText(const xml_tree& object) {
  if (contexts_.empty()) return;
  MbResetListDocument(mb_doc_text, object);
  mb_context& c = current();
  str scrollbar = object.GetAttribute("has_scrollbar");
  c.has_scrollbar = scrollbar.empty() ? 1 : (parse_bool(scrollbar, true) ? 1 : 0);
  MbParseAudio(object);
  auto text_child = object.FindChild("Text");
  const xml_tree& text = text_child.valid() ? *text_child : xml_tree::kEmptyTree;
  str state_keys = text.GetAttribute("showStateFkeys");
  canvas_.Clear();
  c.item_data.clear();
  str generated;
  str extra;
  str generate = text.GetAttribute("generate");
  if (MbHasAnyVars() && !generate.empty()) generated = MbCallGenerator("Text", "generate", str(), generate, extra);
  // An HTML line break "<br>" is an unclosed element to the XML parser,
  // which closes it with a "</br>" of its own.
  static const str kBreakEnd("</br>");
  str page = text.GetInnerXml().replace_all(kBreakEnd, str()) + generated;
  char* p = page.data_mut();
  for (int i = 0; i < page.length(); ++i)
    if (static_cast<unsigned char>(p[i]) < 32) p[i] = ' ';
  c.items.clear();
  c.item_data.clear();
  list<str> wrapped;
  // A page lays out kMaxPageText bytes at most; the rest is left out.
  int room = kMaxPageText;
  for (const str& line : page_lines(page)) {
    str expanded = MbExpand(line);
    if (!holds(&c)) return;
    if (expanded.length() > room) {
      log_printf(LOG_WARN, LOG_MOD_GUI, "Minibrowser: text page cut after %d bytes\n", kMaxPageText);
      expanded = utf8_head(expanded, room);
      room = 0;
    } else {
      room -= expanded.length();
    }
    MbWrapLines(expanded, kTextWidth, wrapped);
    for (const str& w : wrapped) {
      c.items.push_back(w);
      c.item_data.push_back(extra);
    }
    if (room == 0) break;
  }
  // The row depends on whether the page fits the list laid out below.
  MbLayoutList(0, 0, c.has_scrollbar, 0, -1);
  if (!(state_keys == "on")) MbSetSoftKeys(c.items.count() > static_cast<int>(list_.visible_lines()) ? 1 : 2);
  c.load_state = mb_shown;
}

void browser::MbParseAudio(const xml_tree& object) {
  auto audio = object.FindChild("Audio");
  if (!audio.valid() || !audio->GetInnerXml().contains("Ringback")) return;
  switch (calls_.outgoing_ringback_state()) {
    case 0: audio_.set_synth_mode(0, audio_.audio_device, false); break;
    case 1: audio_.set_synth_mode(2, audio_.audio_device, false); break;
    case 2: audio_.set_synth_mode(3, audio_.audio_device, false); break;
    default: break;
  }
}

void browser::MbParseInput(const xml_tree& object) {
  if (contexts_.empty()) return;
  mb_context& c = current();
  c.doc_type = mb_doc_input;
  auto url = object.FindChild("URL");
  auto item = object.FindChild("InputItem");
  if (!url.valid() || !item.valid()) {
    MbClose();
    return;
  }
  c.typed.clear();
  c.input_uri = c.document_uri(MbExpand(url->GetText().trim(" \t\r\n")));
  c.input_prompt = MbExpand(child_text(*item, "DisplayName"));
  c.input_param = MbExpand(child_text(*item, "QueryStringParam"));
  c.input_token = MbExpand(child_text(*item, "InputToken"));
  c.input_mode = input_mode();
  edit_request request;
  request.title = c.input_prompt;
  str flags = MbExpand(child_text(*item, "InputFlags")).trim();
  for (const input_kind& kind : kInputKinds) {
    if (flags != kind.flags) continue;
    request.input_mode = kind.input_mode;
    request.edit_type = kind.edit_type;
  }
  auto default_value = item->FindChild("DefaultValue");
  bool trusted = c.is_trusted();
  if (default_value.valid()) {
    // A password default only for a trusted document, which cannot hand
    // it to a server of someone else's.
    c.reveal_passwords = request.edit_type == kPasswordEditType && trusted ? 1 : 0;
    c.input_default = MbExpand(default_value->GetText());
    if (holds(&c)) c.reveal_passwords = 0;
  } else if (trusted) {
    // A setting's value only for a trusted document (an untrusted one
    // would send it on with the form).
    str value = c.input_default;
    if (settings_.setting_by_name(c.input_param.trim(), value, false)) c.input_default = value;
  }
  request.text = c.input_default;
  c.load_state = mb_shown;
  open_edit(request);
}

void browser::open_edit(const edit_request& request) {
  edit_.edit_name.clear();
  edit_.edit_hint.clear();
  edit_.edit_message.clear();
  edit_.edit_request_callback = nullptr;
  edit_.edit_credentials_callback = nullptr;
  edit_.edit_callback = nullptr;
  edit_.edit_choice = request.edit_type;
  edit_.input_mode = request.input_mode;
  edit_.edit_return_state = machine_.state;
  edit_.edit_title = request.title;
  set_edit_buffer(request.text);
  machine_.goto_state(gui_state::edit);
}

void browser::MbParseDirectory(const xml_tree& object) {
  if (contexts_.empty()) return;
  MbResetListDocument(mb_doc_directory, object);
  mb_context& c = current();
  int selected = -1;
  for (const xml_tree& entry : object.GetChildList()) {
    if (entry.GetTagName() != "DirectoryEntry") continue;
    auto name = entry.FindChild("Name");
    auto number = entry.FindChild("Telephone");
    if (!name.valid() || !number.valid()) continue;
    if (entry.GetAttribute("sel") == "true") selected = c.items.count();
    c.items.push_back(name->GetText());
    c.item_data.push_back(number->GetText());
  }
  canvas_.Clear();
  MbSetSoftKeys(1);
  str speed = object.GetAttribute("speedselect");
  c.speedselect = speed == "select" ? 1 : (speed == "off" ? 0 : 2);
  str scrollbar = object.GetAttribute("has_scrollbar");
  c.has_scrollbar = scrollbar.empty() ? 1 : (parse_bool(scrollbar, true) ? 1 : 0);
  // A selection kept from before (going back) wins over the document's.
  if (c.has_saved_selection()) selected = -1;
  MbLayoutList(1, c.speedselect, c.has_scrollbar, 0, selected);
  c.load_state = mb_shown;
}

void browser::MbParseTbook(const xml_tree& object) {
  if (contexts_.empty()) return;
  MbResetListDocument(mb_doc_tbook, object);
  mb_context& c = current();
  events.raise(&browser_events::addressbook_list, c.items, c.item_data);
  canvas_.Clear();
  MbSetSoftKeys(1);
  // Not numbered: digits type, as in texts.
  MbLayoutList(1, 0, c.has_scrollbar, 0, -1);
  c.load_state = mb_shown;
}

void browser::MbParseImageFile(const xml_tree& object) {
  if (contexts_.empty()) return;
  mb_context& c = current();
  c.doc_type = mb_doc_image;
  c.fkeys_in_front = parse_bool(object.GetAttribute("fkeys_in_front"), true) ? 1 : 0;
  auto url = object.FindChild("URL");
  if (!url.valid()) {
    c.load_state = mb_wait;
    return;
  }
  c.image_x = location(object, "LocationX");
  c.image_y = location(object, "LocationY");
  WebUri target(url->GetText(), true, true);
  if (!may_follow(target, true)) return;
  std::weak_ptr<int> alive = alive_;
  int id = c.id;
  fetch(target, 0, [this, alive, id](int status, const str& body) {
    if (alive.expired() || !is_active() || current().id != id) return;
    MbOnImageFetched(status, body);
  });
  if (holds(&c)) c.load_state = mb_shown;
}

void browser::MbParseImage(const xml_tree& object) {
  if (contexts_.empty()) return;
  mb_context& c = current();
  c.doc_type = mb_doc_image;
  c.fkeys_in_front = parse_bool(object.GetAttribute("fkeys_in_front"), true) ? 1 : 0;
  c.image_x = location(object, "LocationX");
  c.image_y = location(object, "LocationY");
  auto data = object.FindChild("Data");
  if (!data.valid() || !(data->GetAttribute("encoding") == "base64")) {
    c.load_state = mb_wait;
    return;
  }
  str bmp = base64_decode(data->GetInnerXml());
  if (!bmp_fits(bmp)) {
    log_printf(LOG_WARN, LOG_MOD_GUI, "Minibrowser: image data is no one-bit BMP of the size it gives\n");
    c.load_state = mb_wait;
    return;
  }
  draw_image(bmp);
  c.has_title = 0;
  c.load_state = mb_shown;
}

void browser::MbOnImageFetched(int status, const str& body) {
  if (!is_active()) return;
  if (status < 200 || status > 299) {
    MbShowHttpError(status);
    return;
  }
  loading_timer_.stop();
  if (!bmp_fits(body)) {
    log_printf(LOG_WARN, LOG_MOD_GUI, "Minibrowser: fetched image is no one-bit BMP of the size it gives\n");
    MbShowErrorAndGoBack(settings_.text(lang_title_error), settings_.text(lang_bad_xml_response));
    return;
  }
  draw_image(body);
}

// The picture at the context's position, clipped to 128x53 from there,
// with the soft-key bar below it or, with fkeys_in_front, over it.
void browser::draw_image(const str& bmp) {
  mb_context& c = current();
  Canvas& canvas = canvas_;
  canvas.ResetClip();
  canvas.Clear();
  display_.set_softkey(kSoftkeyUpdate, 0);
  display_.set_softkey(0, 1);
  display_.set_softkey(0, 2);
  display_.set_softkey(kSoftkeyAbort, 3);
  for (int i = 0; i < 4; ++i)
    if (!document_label(i).empty()) display_.set_softkey(kSoftkeyDocument + i, i);
  if (c.fkeys_in_front == 0) draw_softkeys();
  canvas.SetClip(c.image_x, c.image_y, 128, 53);
  Image image(bmp);
  canvas.DrawImage(c.image_x, c.image_y, image, 0, image.width, false, true);
  canvas.ResetClip();
  flush_display();
  if (c.fkeys_in_front != 0) {
    draw_softkeys();
    flush_display();
  }
}

}  // namespace minibrowser
