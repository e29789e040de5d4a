// The calls' answers to the state machine: their channels, the fresh
// channel of a number entry, the transfer waiting for its target and the
// call-completion marks.

#include "gui/calls/calls.h"
#include "gui/state/screen_stack.h"

namespace {

using ls = line_status;
// The reason passed on when closed channels are cleared away.
constexpr int kReasonTidy = 6;

// The machine's call kinds are the calls' own states.
constexpr bool same_call_states() {
  using k = gui_call_kind;
  // call_state() below casts by number, so each pair must agree. A new kind needs a pair here, or
  // the check does not cover it.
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
// Stops the build when the two enumerations drift apart, instead of letting the casts pick a wrong
// state.
static_assert(same_call_states());

ls::call_state_e call_state(gui_call_kind k) { return static_cast<ls::call_state_e>(k); }

}  // namespace

// The answers hold the calls by reference, so the calls must live as long as the stack may ask.
void register_call_answers(gui_screen_stack& stack, gui_calls& c) {
  stack.set_call_answers({
      .has_channels = [&c] { return !c.channels.empty(); },
      .has_channel = [&c](gui_call_kind a) { return c.find_channel(call_state(a), call_state(a), call_state(a)).valid(); },
      .has_either_channel =
          [&c](gui_call_kind a, gui_call_kind b) {
            // The second state is repeated to fill the third place, so nothing else can match.
            return c.find_channel(call_state(a), call_state(b), call_state(b)).valid();
          },
      .talking_channels = [&c] { return c.count_channels(ls::connected, false); },
      .delete_closed_channels = [&c] { c.delete_channels(ls::closed, ls::closed, kReasonTidy); },
      .handset_off_hook = [&c] { return c.handset_off_hook; },
      .terminate_all_channels = [&c] { c.terminate_all_channels(); },
      .allocate_fresh_channel =
          [&c] {
            // Counted up before the allocation, so a failed attempt uses up its id and the next
            // one gets another.
            ++c.last_channel_id;
            return c.allocate_channel(c.last_channel_id, false, -1, str(), str(), -1).valid();
          },
      .awaiting_transfer_target = [&c] { return c.marks.awaiting_transfer_target; },
      .end_transfer =
          [&c] {
            // The source is emptied together with the flag, so no iterator to a channel that may
            // be deleted later stays behind.
            c.marks.awaiting_transfer_target = false;
            c.marks.transfer_source = gui_calls::channel_iterator();
          },
      .cc_offered = [&c] { return c.marks.cc_offered; },
      .cc_waiting = [&c] { return c.marks.cc_waiting; },
  });
}

void gui_calls::machine_answers::fresh_channel_allocated() { calls_.apply_preselection(); }
