// Advice of charge: the network's charge of a call shown with the call,
// kept in its call-list entry and, once the call has ended, shown in a
// message. A report that arrives while the screen cannot show it waits in
// a timer until the screen can.

#include "contacts/call_lists.h"
#include "core/log.h"
#include "gui/call_features/call_features.h"
#include "settings/language.h"

namespace {

constexpr int kDeferralMs = 1000;
constexpr int kChargeMessageMs = 5000;
constexpr int kChargeTitleText = 159;

// What a state-filtered timer runs: the call features and the handler
// that takes the timer's data set.
struct state_filtered_proc {
  void (*run)(gui_call_features& features, var_set& data);
};

void run_aoc(gui_call_features& features, var_set& data) { features.if_aoc(data); }
const state_filtered_proc kAocProc{&run_aoc};

// The states in which a waiting charge may be shown.
const list<gui_state>& charge_states() {
  static const list<gui_state> states{gui_state::idle, gui_state::calling, gui_state::connected, gui_state::terminated,
                                      gui_state::conference};
  return states;
}

str text_of(const var_set& params, const char* name) {
  const str* v = params.texts.find(str(name));
  return v != nullptr ? *v : str();
}

}  // namespace

void gui_call_features::run_state_filtered_timer(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* entry = manager != nullptr ? manager->Find(name) : nullptr;
  if (entry == nullptr || entry->data1 == nullptr || entry->data == nullptr) return;
  gui_call_features& features = *static_cast<gui_call_features*>(entry->data1);
  void* const* states = entry->data->pointers.find(str("states"));
  void* const* proc = entry->data->pointers.find(str("proc"));
  if (states == nullptr || proc == nullptr || *states == nullptr || *proc == nullptr) return;
  if (!static_cast<const list<gui_state>*>(*states)->contains(features.machine_.state)) return;
  // The handler gets its own copy: it may end this timer and its data.
  var_set data = *entry->data;
  static_cast<const state_filtered_proc*>(*proc)->run(features, data);
  // A deferred report runs once.
  manager->Stop(name);
}

void gui_call_features::if_aoc(var_set& params) {
  const str call_id = text_of(params, "GuiId");
  const str currency = text_of(params, "currency");
  const str charge = text_of(params, "charge");
  const gui_state state = machine_.state;
  const bool idle_like = state == gui_state::idle || machine_.is_terminated_state();
  const bool showable =
      idle_like || state == gui_state::calling || state == gui_state::connected || state == gui_state::conference;
  TimerManager& timers = services_.timers;
  if (!showable) {
    latest_charge_timer = timers.Start(str("AOC"), kDeferralMs, &gui_call_features::run_state_filtered_timer, -1,
                                       this, nullptr, true);
    var_set* data = timers.GetData(latest_charge_timer);
    if (data == nullptr) return;
    data->pointers.insert(str("states"), const_cast<list<gui_state>*>(&charge_states()));
    data->pointers.insert(str("proc"), const_cast<state_filtered_proc*>(&kAocProc));
    data->texts.insert(str("GuiId"), call_id);
    data->texts.insert(str("currency"), currency);
    data->texts.insert(str("charge"), charge);
    return;
  }
  if (!latest_charge_timer.empty() && timers.GetTimerState(latest_charge_timer) != 2) timers.Stop(latest_charge_timer);
  const str text = currency + " " + charge;
  const bool display = !services_.settings.setting(sid::aoc_amount_display).equals(str("off"), false);
  channel_iterator channel = calls_.find_channel_by_id_text(call_id);
  if (channel.valid() && display && !charge.trim().empty()) {
    channel->charge_text = " " + text;
    // The call's entry in the received or dialled list takes the charge.
    if (CallLists* lists = calls_.call_lists())
      lists->SetCosts(channel->first_contact(), identities_.identity_address(channel->identity),
                      channel->direction == call_direction::incoming, text);
  }
  if (idle_like) {
    if (display)
      events.raise(&call_features_events::message_shown, get_text(kChargeTitleText), text, kChargeMessageMs, 0);
  } else {
    machine_.DisplayState(false, true);
  }
}
