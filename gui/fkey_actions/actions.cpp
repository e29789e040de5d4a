// The one entry of a configurable key's press and release: its XML
// definition, or the handler of its type; and the small handlers of "url",
// "dtmf" and the end of push-to-talk.

#include "core/log.h"
#include "core/uri.h"
#include "fkeys/fkey_definition.h"
#include "gui/fetch/fetch.h"
#include "gui/fkey_actions/fkey_actions.h"
#include "device/media_interface.h"

namespace {

// The value of a configured fixed key, else of the function key.
str key_value(gui_fkey_actions& actions, gui_keys& keys, const str& key) {
  if (actions.fixed_key_is_configured(key)) {
    str type, value;
    actions.fixed_key_definition(key, type, value);
    return value;
  }
  return keys.fkey_value(gui_fkey_actions::parse_fkey_index(key));
}

}  // namespace

bool gui_fkey_actions::handle_fkey(const str& key, bool pressed) {
  str type, value;
  int index = -1;
  if (fixed_key_is_configured(key)) {
    fixed_key_definition(key, type, value);
  } else {
    index = parse_fkey_index(key);
    type = fkey_type(index);
    value = keys_.fkey_value(index);
  }
  int group = 7;
  int record_index = keys_.key_to_fkey_index(key, group);
  if (group != 7) {
    FkeyDefinition* record = keys_.get_fkey(record_index, group);
    if (record != keys_.invalid_fkey() && record->IsXmlDefinition()) return handle_fkey_xml(key, pressed);
  }
  if (key.starts_with(str("TKEY_IDLE_PKEY_"), true)) {
    log_printf(LOG_ALERT, LOG_MOD_GUI, "cannot handle %s, cause it's setting unexpectedly is of non-xml content\n",
               key.c_str());
    return false;
  }
  if (pressed) {
    if (type == "keyevent") return handle_fkey_keyevent(key);
    if (type.starts_with(str("conference"), true)) return handle_fkey_conference(value);
    if (type == "transfer") return handle_fkey_transfer(value);
    if (type == "redirect")
      return handle_fkey_redirect(value, index >= 0 ? settings_.setting(aid::fkey_context, index) : str(), index, false);
    if (type == "auto_answer") return handle_fkey_auto_answer(value);
    if (type == "dtmf") return handle_fkey_dtmf(key);
  }
  if (type == "url") return handle_fkey_url(key, pressed);
  if (pressed) {
    if (type == "none") return false;
    if (type == "button") return handle_fkey_button(key);
    if (type == "call_agent") return keys_.handle_fkey_call_agent(key);
    if (type == "line") return handle_fkey_line(key);
    if (type == "recorder") return handle_fkey_recorder(key);
    if (type == "multicast") {
      key_on_multicast(key);
      machine_.goto_state(gui_state::multicast);
      return true;
    }
  }
  if (machine_.is_conference()) return true;
  if (type == "p2t" && !pressed) {
    if (!keys_.p2t_active) return true;
    keys_.p2t_active = false;
    return machine_.on_key(str("CANCEL"));
  }
  if (!pressed) return true;
  if (type == "dest" || type == "icom" || type == "p2t") return handle_fkey_dest(key);
  if (type == "mult") return handle_fkey_mult(key);
  if (type == "orbit") {
    if (keys_.ignore_park_key != 0) return false;
    keys_.start_ignoring_park_key();
    return handle_fkey_orbit(key);
  }
  if (type == "speed" || type == "blf") return handle_fkey_speed(key);
  if (type == "ivr") {
    if (!calls_.find_channel(line_status::connected, line_status::connected).valid()) return handle_fkey_speed(key);
    return handle_fkey_dtmf(key);
  }
  return true;
}

bool gui_fkey_actions::handle_fkey_xml(const str& key, bool pressed) {
  int group = 7;
  int index = keys_.key_to_fkey_index(key, group);
  FkeyDefinition* record = keys_.get_fkey(index, group);
  if (record == keys_.invalid_fkey()) return false;
  run_fkey_action_as_identity(*record, !pressed);
  return true;
}

bool gui_fkey_actions::handle_fkey_url(const str& key, bool pressed) {
  str url = key_value(*this, keys_, key).field(pressed ? 0 : 1, '|', false, true, true);
  if (!url.empty()) post_action_url(WebUri(url, true, true));
  return true;
}

bool gui_fkey_actions::handle_fkey_dtmf(const str& key) {
  str value = key_value(*this, keys_, key);
  if (!value.empty()) services_.media.GenerateKeys(value);
  return true;
}

// Through the GUI's fetch, so that file, tftp and the phone's own "qelt"
// addresses work as for any other URL a key names; the answer goes to the
// minibrowser.
void gui_fkey_actions::post_action_url(const WebUri& uri) {
  if (uri.IsEmpty()) return;
  auto answered = [this](const WebUri& document, const str& tag, int status, const str& body) {
    events.raise(&fkey_actions_events::key_document_fetched, document, tag, status, body);
  };
  fetch_.fetch_url(replace_query_variables(uri), answered, str(), 100);
}
