// The GUI's state machine: the host gui_state_machine works through, and
// the table's rows on gui_object's handlers.

#include "gui/gui_state_machine.h"

#include "csta/event_monitor.h"
#include "gui/gui_object.h"
#include "settings/settings.h"

namespace {

using ls = line_status;
constexpr int kReasonTidy = 6;

static_assert(gui_state_rows_in_order<gui_object>());

// The machine's call kinds are the calls' own states.
constexpr bool same_call_states() {
  using k = gui_call_kind;
  const struct {
    k kind;
    ls::call_state_e state;
  } pairs[] = {{k::connected, ls::connected}, {k::holding, ls::holding},   {k::on_hold, ls::on_hold},
               {k::ringing, ls::ringing},     {k::closed, ls::closed},     {k::offhook, ls::offhook},
               {k::calling, ls::calling},     {k::ringback, ls::ringback}, {k::auto_redial, ls::auto_redial}};
  for (const auto& p : pairs)
    if (static_cast<int>(p.kind) != static_cast<int>(p.state)) return false;
  return true;
}
static_assert(same_call_states());

ls::call_state_e call_state(gui_call_kind k) { return static_cast<ls::call_state_e>(k); }

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

}  // namespace

const gui_state_handlers* gui_state_machine_adapter::rows() { return gui_state_rows<gui_object>; }

void gui_state_machine_adapter::send_state_step(gui_state s, const char* method) { gui_.send_state_step(s, method); }
bool gui_state_machine_adapter::unhandled_key(const str& key) { return gui_.unhandled_key(key); }
bool gui_state_machine_adapter::handling_key() { return gui_.handling_key; }

bool gui_state_machine_adapter::minibrowser_owns_screen() { return gui_.minibrowser_owns_screen(); }
void gui_state_machine_adapter::mb_refresh() { gui_.MbRefresh(); }
void gui_state_machine_adapter::mb_suspend() { gui_.MbClose(true, false); }
void gui_state_machine_adapter::display_on_minibrowser(bool full) { gui_.display_on_minibrowser(full, false); }
bool gui_state_machine_adapter::display_disabled() { return gui_.display_disabled(); }

void gui_state_machine_adapter::stop_selection_timers() { gui_.selection_list.stop_timers(); }
void gui_state_machine_adapter::reset_selection_ticker() { gui_.selection_list.reset_ticker(); }
void gui_state_machine_adapter::reset_softkey_page() { gui_.softkey_page = 0; }
void gui_state_machine_adapter::restore_display_light() { gui_.restore_display_light(); }
void gui_state_machine_adapter::update_local_dtmf() { gui_.update_local_dtmf(); }
void gui_state_machine_adapter::send_dtmf_settings(bool on) { gui_.send_dtmf_settings(on); }
bool gui_state_machine_adapter::has_channels() { return !gui_.channels.empty(); }
int gui_state_machine_adapter::multicast_active() { return gui_.multicast_active; }
void gui_state_machine_adapter::update_audio_state() { gui_.update_audio_state(); }

bool gui_state_machine_adapter::has_channel(gui_call_kind a) { return gui_.find_channel(call_state(a)).valid(); }
bool gui_state_machine_adapter::has_channel(gui_call_kind a, gui_call_kind b) {
  return gui_.find_channel(call_state(a), call_state(b)).valid();
}
int gui_state_machine_adapter::talking_channels() { return gui_.count_channels(ls::connected, false); }
int gui_state_machine_adapter::conference_active() { return gui_.conference_active; }
void gui_state_machine_adapter::delete_closed_channels() { gui_.delete_channels(ls::closed, kReasonTidy); }
int gui_state_machine_adapter::handset_off_hook() { return gui_.handset_off_hook; }
void gui_state_machine_adapter::terminate_all_channels() { gui_.terminate_all_channels(); }
void gui_state_machine_adapter::clear_typed_texts() {
  gui_.edit_buffer.clear();
  gui_.dial_text.clear();
}
bool gui_state_machine_adapter::allocate_fresh_channel() {
  ++gui_.last_channel_id;
  return gui_.allocate_channel(gui_.last_channel_id, false, -1, str(), str(), -1).valid();
}
void gui_state_machine_adapter::apply_preselection() { gui_.apply_preselection(); }

bool gui_state_machine_adapter::confirm_still_valid() { return gui_.confirm_still_valid(); }
bool gui_state_machine_adapter::awaiting_transfer_target() { return gui_.awaiting_transfer_target; }
void gui_state_machine_adapter::end_transfer() {
  gui_.awaiting_transfer_target = false;
  gui_.transfer_source = gui_object::channel_iterator();
}
int gui_state_machine_adapter::cc_offered() { return gui_.cc_offered; }
int gui_state_machine_adapter::cc_waiting() { return gui_.cc_waiting; }
str gui_state_machine_adapter::cc_remote_state() { return gui_.cc_remote_state; }
bool gui_state_machine_adapter::idle_offhook() { return gui_.setting_bool(sid::idle_offhook); }
void gui_state_machine_adapter::load_input_mode() { gui_.load_input_mode(); }
bool gui_state_machine_adapter::editing_login_or_reset() {
  int edited = gui_.store() != nullptr ? gui_.store()->find_setting(gui_.edit_name) : -1;
  return edited == sid::admin_mode_login || edited == sid::reset_settings;
}
gui_state gui_state_machine_adapter::edit_return_state() { return gui_.edit_return_state; }
str gui_state_machine_adapter::auth_realm(int identity) { return gui_.setting(aid::auth_tmp_realm, identity); }
void gui_state_machine_adapter::prompt_credentials(gui_state return_state, int identity, const str& realm) {
  gui_.prompt_credentials(return_state, identity, realm);
}
void gui_state_machine_adapter::todos_when_idle() { gui_.TodosWhenPhoneTurnsIdle(); }

int gui_state_machine_adapter::wizard_step() { return gui_.wizard_step; }
int gui_state_machine_adapter::volume_target() { return gui_.volume_target; }

// ---- The forwards on gui_object ----------------------------------------------

void gui_object::send_state_step(gui_state s, const char* method) { links_.host.send_state(s, method); }

void gui_object::notify_call_event(int event_class, int value, const str& call_id) {
  links_.events.Notify(event_class, value, call_id);
}

void gui_object::DisplayStateCbAtNextLoop(void* gui, void* fast) {
  gui_state_machine::DisplayStateCbAtNextLoop(&self(gui)->state_machine(), fast);
}

void gui_object::DisplayStateCbThrottleEnd(void* gui, void* owed) {
  gui_state_machine::DisplayStateCbThrottleEnd(&self(gui)->state_machine(), owed);
}

void gui_object::DisplayStateCbRepeat(void* gui, void* unused) {
  gui_state_machine::DisplayStateCbRepeat(&self(gui)->state_machine(), unused);
}
