// The message and decision pop-ups: two built-in screens of the page
// folder, xml/gui/message.xml shown in the state Minibrowser_Message and
// xml/gui/decision.xml shown as an ordinary document.

#include "core/encode.h"
#include "core/files.h"
#include "core/log.h"
#include "gui/base/services.h"
#include "gui/minibrowser/browser.h"
#include "gui/minibrowser/private.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace minibrowser {

namespace {

const char* const kMessageScreen = "xml/gui/message.xml";
const char* const kDecisionScreen = "xml/gui/decision.xml";
constexpr int kLastHandle = 100;

}  // namespace

void browser::add_message_vars() {
  static const str kDollar("$");
  static const str kTitle("msg_title");
  static const str kText("msg_text");
  static const str kTimeout("msg_timeout");
  MbAddVar(kDollar, kTitle, mb_var_value, msg_title_, false);
  MbAddVar(kDollar, kText, mb_var_value, msg_text_, false);
  if (!msg_timeout_.empty()) MbAddVar(kDollar, kTimeout, mb_var_value, msg_timeout_, false);
}

int browser::show_message(const str& title, const str& text, int timeout_ms, bool locked) {
  msg_title_ = title;
  msg_text_ = text;
  msg_locked_ = locked ? 1 : 0;
  msg_timeout_ = timeout_ms > 0 ? str(timeout_ms, 0) : str();
  if (machine_.state == gui_state::minibrowser_message) {
    MbRemoveVar("$", "msg_title");
    MbRemoveVar("$", "msg_text");
    MbRemoveVar("$", "msg_timeout");
    add_message_vars();
    MbRefresh();
  } else {
    msg_screen_text_ = documents_.screen_text(str(kMessageScreen), file_uri_base_dir(), msg_screen_uri_);
    if (msg_screen_text_.empty()) {
      // Without its screen the message would leave the GUI on a blank state.
      log_printf(LOG_ERROR, LOG_MOD_GUI, "Minibrowser: no message screen for %s: %s\n", title.c_str(), text.c_str());
    } else {
      drop_left_message();
      push_context();
      msg_return_state_ = machine_.state;
      machine_.goto_state(gui_state::minibrowser_message);
    }
    msg_screen_text_.clear();
  }
  msg_handle_ = msg_handle_ >= kLastHandle ? 0 : msg_handle_ + 1;
  return msg_handle_;
}

// Such a message is never shown again (a call came in over it): the next
// message takes its place, so that the stack does not grow by one a call.
void browser::drop_left_message() {
  if (contexts_.empty() || current().owner_state != gui_state::minibrowser_message) return;
  mb_context* left = &current();
  left->handler.Release(0);
  if (holds(left)) erase_context(left);
}

void browser::enter_on_minibrowser_message() {
  add_message_vars();
  open_message_screen();
  msg_locked_ = 0;
}

void browser::open_message_screen() {
  if (msg_screen_text_.empty()) {
    MbOpenXml(kMessageScreen, false, str(), false);
    return;
  }
  const str text = msg_screen_text_;
  WebUri uri = msg_screen_uri_;
  msg_screen_text_.clear();
  MbOpenUrl(text, false, uri);
}

void browser::leave_minibrowser_message() { list_.clear(); }

bool browser::key_on_minibrowser_message(const str& key) {
  if (msg_locked_ != 0) return false;
  if (key == "F_CANCEL" || key == "CANCEL" || key == "F_ABORT" || key == "F_OK" || key == "ENTER") {
    if (key == "F_OK" || key == "ENTER") MbClose();
    machine_.goto_state(msg_return_state_);
    return true;
  }
  if (key_moves_selection(key)) {
    MbRefresh();
    return true;
  }
  events.raise(&browser_events::execute_key, key);
  return true;
}

// Another message's handle leaves the screen alone: the one on screen
// stays, and a GUI that has moved on since is not sent back.
void browser::close_message(int handle, bool stay) {
  msg_locked_ = 0;
  if (handle != msg_handle_) return;
  MbClose();
  if (!stay && machine_.state == gui_state::minibrowser_message) machine_.goto_state(msg_return_state_);
}

int browser::show_error(const str& text, int timeout_ms) {
  return show_message(settings_.text(lang_title_error), text, timeout_ms, false);
}

void browser::show_decision(const str& title, const str& text, bool yes, bool no, bool abort, const str& action) {
  // Each value encoded, so that no text can add commands of its own to the
  // screen's trusted URL.
  str fragment = str("var:action=") + url_encode(action, true) + "&var:dsc_title=" + url_encode(title, true) +
                 "&var:dsc_text=" + url_encode(text, true) + "&var:dsc_yes=" + bool_to_setting_text(yes) +
                 "&var:dsc_no=" + bool_to_setting_text(no) + "&var:dsc_abort=" + bool_to_setting_text(abort);
  // The phone's own screen: its answer URL carries the action.
  MbOpenXml(kDecisionScreen, true, fragment, true);
}

void browser::show_web_address() {
  str type;
  str address;
  str port;
  settings_.setting_by_name("webserver_type", type, false);
  settings_.setting_by_name("ip_adr", address, false);
  str link;
  if (type.ends_with("https")) {
    settings_.setting_by_name("https_port", port, false);
    link = str("  https://") + address + ":" + port;
  } else if (type.starts_with("http")) {
    settings_.setting_by_name("http_port", port, false);
    link = str("  http://") + address + ":" + port;
  }
  str first = link.empty() ? str() : settings_.text(lang_goto_phonepage_msg);
  str text = first + "\n" + link + "\n" + settings_.text(lang_goto_qelt_help_msg) + "\n" +
             settings_.text(lang_qelt_help_page);
  show_message(settings_.text(lang_help_label), text, 0, false);
}

}  // namespace minibrowser
