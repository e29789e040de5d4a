// The action URLs: the host gui_action_urls works through, the answer's
// way to the minibrowser, and the members of gui_object that forward to
// the component.

#include "gui/gui_action_urls.h"

#include "core/log.h"
#include "core/url_fetch.h"
#include "gui/gui_host.h"
#include "gui/gui_minibrowser.h"
#include "gui/gui_object.h"
#include "sip/sip_interface.h"


const line_status* gui_action_urls_adapter::find_channel_by_id(const str& call_id) {
  return gui_.find_channel_by_id(call_id);
}

const line_status* gui_action_urls_adapter::find_channel(const list<int>& states, bool reverse, bool negate) {
  gui_object::channel_iterator it = gui_.find_channel(states, reverse, negate);
  return it.valid() ? &*it : nullptr;
}

int gui_action_urls_adapter::channel_count() { return gui_.channels.count(); }
str gui_action_urls_adapter::sip_call_id(const str& id) { return gui_.links().sip.get_sip_call_id(id); }
str gui_action_urls_adapter::normalize_uri(const str& uri) { return gui_object::normalize_uri(uri); }
str gui_action_urls_adapter::identity_address(int identity) { return gui_.identity_address(identity); }
int gui_action_urls_adapter::current_identity_number() { return gui_.current_identity_number(); }
bool gui_action_urls_adapter::registration_pending() { return gui_.registration_pending != 0; }
int gui_action_urls_adapter::expansion_module_count() { return gui_.expansion_module_count; }
// The answer goes to the minibrowser, which shows a document of its own
// and logs anything else.
void gui_action_urls_adapter::request_action_url(const WebUri& uri) {
  url_fetch(
      uri,
      [&gui = gui_](const WebUri& answered, const str& tag, int status, const str& body) {
        gui.mb_component().browser.MbOnActionUrl(answered, tag, status, body);
      },
      str(), 100);
}

void gui_object::send_action_url(const str& event, const str& call_id, const str& parameter, int) {
  action_urls_.send_action_url(event, call_id, parameter);
}

void gui_object::post_action_url(const WebUri& uri, const str& call_id, const str& parameter) {
  action_urls_.post_action_url(uri, call_id, parameter);
}

WebUri gui_object::replace_query_variables(const WebUri& url, const str& call_id, const str& led_text) {
  return action_urls_.replace_query_variables(url, call_id, led_text);
}
