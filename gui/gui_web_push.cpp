// The pushed call view, the status texts and the web call commands: the
// hosts gui_web_push, gui_web_status and gui_web_commands work through,
// and the members of gui_object, which forward to the components.

#include "gui/gui_web_push.h"

#include "contacts/mwi.h"
#include "gui/gui_object.h"
#include "gui/keys/led_names.h"
#include "models/presence.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "gui/lists/call_list_screens.h"
#include "gui/lists/contact_list_screens.h"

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
str gui_web_push_adapter::call_lists_html() { return gui_.call_list_screen().WebCallListsHtml(); }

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

unsigned gui_web_status_adapter::mwi_count() { return static_cast<unsigned>(gui_.links().mwi.GetMessageCount()); }
unsigned gui_web_status_adapter::call_list_size(int type) {
  return static_cast<unsigned>(gui_.call_lists.Size(type));
}
unsigned gui_web_status_adapter::settings_url_count() { return static_cast<unsigned>(gui_.prov.queue.count()); }
int gui_web_status_adapter::settings_finished() {
  settings* store = gui_.store();
  return store != nullptr ? store->finished : 0;
}
str gui_web_status_adapter::contact_statistics() { return gui_.contact_list_screen().StatisticsText(); }
unsigned gui_web_status_adapter::tbook_count() {
  return static_cast<unsigned>(gui_.phonebook_component().tbook_entries.count());
}

list<str> gui_web_status_adapter::call_state_names() {
  list<str> names;
  for (const line_status& channel : gui_.channels) names.push_back(channel.call_state_name());
  return names;
}

str gui_web_status_adapter::presence_text() { return gui_.links().presence.ToString(); }
str gui_web_status_adapter::state_name() { return gui_object::state_name(gui_.state); }
str gui_web_status_adapter::backlight_mode_name() { return gui_.display_light_mode_name(); }
int gui_web_status_adapter::backlight_level() { return gui_.backlight_level; }
int gui_web_status_adapter::contrast() { return gui_.contrast; }
list<str> gui_web_status_adapter::selection_lines() { return gui_.selection_list.dump_lines(); }
int gui_web_status_adapter::led_count() { return gui_object::kLeds; }
str gui_web_status_adapter::led_mode_text(int led) { return ::led_mode_text(gui_.led_states[led]); }
str gui_web_status_adapter::led_color_text(int led) { return ::led_color_text(gui_.led_params[led]); }

web_status_identity gui_web_status_adapter::identity(int index) {
  const identity_state& id = gui_.identities[index];
  return web_status_identity{id.address, id.registration_state, id.status_text};
}

int gui_web_status_adapter::current_identity() { return gui_.current_identity(); }

list<web_status_leg> gui_web_status_adapter::call_legs() {
  list<web_status_leg> legs;
  for (const line_status& c : gui_.channels) {
    const connection* leg = gui_.links().sip.connections.find_by_call_id(str(c.id, 0));
    if (leg == nullptr) continue;
    legs.push_back(web_status_leg{leg->outgoing != 0, leg->call_id, leg->identity, c.call_state_name(c.call_state),
                                  c.remote});
  }
  return legs;
}

str gui_web_status_adapter::user_name(int index) { return gui_.setting(aid::user_name, index + 1); }
str gui_web_status_adapter::user_host(int index) { return gui_.setting(aid::user_host, index + 1); }
str gui_web_status_adapter::text(int id) { return get_text(id); }

str gui_object::web_party_text(const str& party) { return web_push_.web_party_text(party); }

void gui_object::push_web_call_status(const str& event, const str& call_id, const str& text, const str& free_picture,
                                      const str& ring_picture) {
  web_push_.push_web_call_status(event, call_id, text, free_picture, ring_picture);
}

void gui_object::push_web_line_state() { web_push_.push_web_line_state(); }

str gui_object::memory_statistics() { return web_status_.memory_statistics(); }
str gui_object::html_state_dump() { return web_status_.html_state_dump(); }
str gui_object::html_identities_dump() { return web_status_.html_identities_dump(); }
str gui_object::registrations_html(int index, int) { return web_status_.registrations_html(index); }

using commands_channel = gui_web_commands_host::channel_iterator;

bool gui_web_commands_adapter::setting_bool(int id, int index) { return gui_.setting_bool(id, index); }
commands_channel gui_web_commands_adapter::find_channel_by_id_text(const str& id) {
  return gui_.find_channel_by_id_text(id);
}
void gui_web_commands_adapter::set_intercom_audio_device() { gui_.set_intercom_audio_device(); }
bool gui_web_commands_adapter::hold_other_channels(commands_channel keep) { return gui_.hold_other_channels(keep); }
void gui_web_commands_adapter::add_channel_entry(int type, commands_channel channel) {
  gui_.add_channel_entry(type, channel);
}
void gui_web_commands_adapter::answer_call(commands_channel channel) { gui_.answer_call(channel); }
void gui_web_commands_adapter::reject_ringing_call() { gui_.reject_ringing_call(); }
bool gui_web_commands_adapter::hold_channel(commands_channel channel, int option) {
  return gui_.hold_channel(channel, option);
}
bool gui_web_commands_adapter::retrieve_channel(commands_channel channel, bool hold_others) {
  return gui_.retrieve_channel(channel, hold_others);
}
void gui_web_commands_adapter::attended_transfer(commands_channel held, commands_channel active) {
  gui_.attended_transfer(held, active);
}
bool gui_web_commands_adapter::blind_transfer_channel(commands_channel* channel, const str& target) {
  return gui_.blind_transfer_channel(channel, target);
}
void gui_web_commands_adapter::deflect_call(commands_channel ringing, const str& target) {
  gui_.deflect_call(ringing, target);
}
bool gui_web_commands_adapter::web_dialing_allowed() { return gui_.links().host.web_dialing_allowed(); }
int gui_web_commands_adapter::current_identity() { return gui_.current_identity(); }
str gui_web_commands_adapter::usable_identity_address() { return gui_.usable_identity_address(); }
str gui_web_commands_adapter::stored_identity_address(int index) { return gui_.stored_identity_address(index); }
str gui_web_commands_adapter::make_dial_uri(const str& text, unsigned identity, bool plus, bool strip_tel,
                                            bool rewrite) {
  return gui_.make_dial_uri(text, identity, plus, strip_tel, rewrite);
}
void gui_web_commands_adapter::dial(int kind, const str& number, const str& local_address, const str& tag) {
  gui_.dial(kind, number, local_address, tag);
}
void gui_web_commands_adapter::cancel_outgoing_calls(int reason) { gui_.cancel_outgoing_calls(reason); }
void gui_web_commands_adapter::delete_channels(call_state_e a, call_state_e b, int reason) {
  gui_.delete_channels(a, b, reason);
}
void gui_web_commands_adapter::terminate_all_channels() { gui_.terminate_all_channels(); }
void gui_web_commands_adapter::end_unaccepted_call_completion() { gui_.end_unaccepted_call_completion(); }
void gui_web_commands_adapter::goto_best_state(bool force) { gui_.goto_best_state(force); }
void gui_web_commands_adapter::goto_state(gui_state state) { gui_.goto_state(state); }
void gui_web_commands_adapter::press_enter() { gui_.OnKey("ENTER", true, false); }

str gui_object::remote_command(int type, const str& call_id, const str& second_call_id, const str& target,
                               const str& calling_device) {
  return web_commands_.remote_command(type, call_id, second_call_id, target, calling_device);
}

void gui_object::web_remote_command(const str& command, const str& number, const str& line, const str& extra) {
  web_commands_.web_remote_command(command, number, line, extra);
}
