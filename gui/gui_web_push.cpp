// The pushed call view: the host gui_web_push works through, and the push
// members of gui_object, which forward to the component.

#include "gui/gui_web_push.h"

#include "gui/gui_object.h"
#include "settings/language.h"
#include "utils/call_lists_utils.h"

namespace {

void copy_call(const line_status& channel, web_push_call& call) {
  call.id = channel.id;
  call.remote = channel.remote;
  call.picture = channel.picture;
}

}  // namespace

bool gui_web_push_adapter::push_enabled() { return gui_.setting_bool(sid::with_flash); }
bool gui_web_push_adapter::has_web_push_clients() { return gui_.links().host.has_web_push_clients(); }
void gui_web_push_adapter::push_web_status(const str& fragment) { gui_.links().host.push_web_status(fragment); }
str gui_web_push_adapter::web_text(int id) { return get_web_text(id); }
str gui_web_push_adapter::format_remote_identity(const str& party) { return gui_.format_remote_identity(party); }
str gui_web_push_adapter::call_lists_html() { return CallListsUtils::WebCallListsHtml(); }

bool gui_web_push_adapter::call_by_id(int id, web_push_call& call) {
  gui_object::channel_iterator channel = gui_.find_channel_by_id(id);
  if (!channel.valid()) return false;
  copy_call(*channel, call);
  return true;
}

bool gui_web_push_adapter::first_call(web_push_call_kind kind, web_push_call& call) {
  gui_object::channel_iterator c;
  if (kind == web_push_call_kind::outgoing) {
    list<int> outgoing;
    outgoing.push_back(line_status::calling);
    outgoing.push_back(line_status::ringback);
    c = gui_.find_channel(outgoing, false, false);
  } else if (kind == web_push_call_kind::ringing) {
    c = gui_.find_channel(line_status::ringing);
  } else {
    c = gui_.find_channel(line_status::connected, line_status::on_hold);
  }
  if (!c.valid()) return false;
  copy_call(*c, call);
  return true;
}

void gui_web_push_adapter::set_call_picture(int id, const WebUri& picture) {
  gui_object::channel_iterator channel = gui_.find_channel_by_id(id);
  if (channel.valid()) channel->picture = picture;
}

str gui_object::web_party_text(const str& party) { return web_push_.web_party_text(party); }

void gui_object::push_web_call_status(const str& event, const str& call_id, const str& text, const str& free_picture,
                                      const str& ring_picture) {
  web_push_.push_web_call_status(event, call_id, text, free_picture, ring_picture);
}

str gui_object::web_call_fragment(const str& event, const str& call_id, const str& text, const str& free_picture,
                                  const str& ring_picture) {
  return web_push_.web_call_fragment(event, call_id, text, free_picture, ring_picture);
}

void gui_object::push_web_line_state() { web_push_.push_web_line_state(); }
