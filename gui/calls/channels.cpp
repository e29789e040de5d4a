/*
 * Runs the life of one call record and of the list that holds the records. State changes go
 * through set_call_state, which updates the hold marks, stores the state, arms the removal timer
 * and then tells the owner's event monitor. terminate picks the SIP or GUI action from the state
 * the call is still in and then hands over to close, which makes the state closed and ends the
 * dialog. A closed record stays in the list until it is erased, and the erase that empties the
 * list clears the contact stores. Owner is the shared link: without it a record changes only its
 * own data.
 */
#include "gui/calls/channels.h"

#include <utility>

#include "core/clock.h"
#include "core/log.h"
#include "gui/calls/calls.h"
#include "gui/display/display.h"
#include "gui/identities/identities.h"
#include "gui/state/state_machine.h"
#include "contacts/call_lists.h"
#include "contacts/contact_id.h"
#include "contacts/contact_manager_registry.h"
#include "csta/event_monitor.h"
#include "sip/sip_interface.h"

namespace {

// Indexed by the state's number, so the order must match call_state_e; both name lookups rely on
// it.
const char* const kStateNames[10] = {"connected", "holding", "on_hold", "offered", "ringing",
                                     "closed",    "offhook", "calling", "ringback", "auto_redial"};

// Event monitor classes and hold values.
constexpr int kClassCallState = 0;
constexpr int kClassHold = 1;
constexpr int kFarEndHeld = 3;
constexpr int kFarEndRetrieved = 4;
constexpr int kPhoneHeld = 5;
constexpr int kPhoneRetrieved = 6;
constexpr int kHighestStateEvent = 10;

// End reasons: only mark the channel, the user ended it, end it quietly.
constexpr int kReasonMarkOnly = 1;
constexpr int kReasonByUser = 3;
// A quiet end raises no denial for a ringing call and cancels no outgoing one, but a talking call
// is still hung up.
constexpr int kReasonQuiet = 4;
constexpr int kReasonTidy = 6;

// The caller passes a `none` value outside 0..count-1, so that a miss cannot be taken for an
// index.
int name_index(const char* const names[], int count, const str& name, int none) {
  for (int v = 0; v < count; ++v)
    if (name == names[v]) return v;
  return none;
}

}  // namespace

line_status::line_status(gui_calls* owner_calls) : owner(owner_calls) {
  int64_t ms = clock_now_ms();
  // Splits milliseconds into seconds and microseconds: 12345 ms gives 12 and 345000.
  start_secs = static_cast<int>(ms / 1000);
  start_usecs = static_cast<int>(ms % 1000) * 1000;
  identity = 0;
  set_identity(1);
}

// The copy and the move take the same members; a move hands over the
// texts and lists instead of sharing them.
template <typename Source>
line_status::line_status(Source&& o, member_copy)
    : direction(o.direction),
      id(o.id),
      line_key(o.line_key),
      remote(std::forward<Source>(o).remote),
      contacts(std::forward<Source>(o).contacts),
      related_contacts(std::forward<Source>(o).related_contacts),
      picture(std::forward<Source>(o).picture),
      local_address(std::forward<Source>(o).local_address),
      reply_to(std::forward<Source>(o).reply_to),
      remote_target_text(std::forward<Source>(o).remote_target_text),
      end_text(std::forward<Source>(o).end_text),
      end_reason(std::forward<Source>(o).end_reason),
      end_status(std::forward<Source>(o).end_status),
      charge_text(std::forward<Source>(o).charge_text),
      local_tone(o.local_tone),
      failure_kind(o.failure_kind),
      start_secs(o.start_secs),
      start_usecs(o.start_usecs),
      connected_once(o.connected_once),
      timer(o.timer),
      conference_id(o.conference_id),
      context_keys_active(o.context_keys_active),
      security(o.security),
      recording(o.recording),
      intercom(o.intercom),
      ring_delay_started(o.ring_delay_started),
      ringer_from_url(o.ringer_from_url),
      info_text(std::forward<Source>(o).info_text),
      subject(std::forward<Source>(o).subject),
      call_status_text(std::forward<Source>(o).call_status_text),
      seize_pending(o.seize_pending),
      seize_request(o.seize_request),
      call_attempt_extra(std::forward<Source>(o).call_attempt_extra),
      auto_redial_active(o.auto_redial_active),
      appearance_index(o.appearance_index),
      post_connect_keys(std::forward<Source>(o).post_connect_keys),
      end_code(o.end_code),
      remote_held(o.remote_held),
      call_state(o.call_state),
      identity(o.identity),
      emergency(o.emergency),
      diversion(o.diversion),
      retrieve_rejected(o.retrieve_rejected),
      hold_rejected(o.hold_rejected),
      from_fkey(o.from_fkey),
      owner(o.owner) {
  // Arrays cannot be initialised from another array in the initialiser list, so their elements are
  // taken over one by one here.
  for (int k = 0; k < 4; ++k) {
    context_key_images[k] = std::forward<Source>(o).context_key_images[k];
    context_key_maps[k] = std::forward<Source>(o).context_key_maps[k];
  }
  // Makes this record the timer's argument; the source's address would dangle once the source is
  // gone.
  timer.setArguments(this, nullptr);
}

// The fallback timer is left out of the shared member list because a running one carries the
// address of its own record's id.
line_status::line_status(const line_status& o) : line_status(o, member_copy{}) {}

line_status::line_status(line_status&& o) : line_status(std::move(o), member_copy{}) {}

// A cache keyed by the id: when id changes from 4 to 5, the next call makes the text again. The
// empty test is needed for a fresh record, where id and id_text_of_ are both 0 and would seem to
// match.
str line_status::id_text() const {
  // The text of any number is never empty: empty means not made yet.
  if (id_text_.empty() || id_text_of_ != id) {
    id_text_ = str(id, 0);
    id_text_of_ = id;
  }
  return id_text_;
}

line_status::~line_status() {
  if (log_get_level(LOG_MOD_GUI) >= 9) log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Line %d: Destruct\n", id);
}

// The hold events depend on the old and the new state together, so they are worked out before
// call_state is overwritten. For example, on_hold to holding sets remote_held to 1 and sends phone
// event 5; going back to on_hold clears remote_held and sends 6.
void line_status::set_call_state(call_state_e new_state) {
  if (new_state == call_state) return;
  call_state_e old = call_state;
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Line %d: state change '%s' (%d) -> '%s' (%d)\n", id,
               call_state_name(old).c_str(), static_cast<int>(old), call_state_name(new_state).c_str(),
               static_cast<int>(new_state));
  int far_end = 0;  // far-end hold event, 0 none
  int phone = 0;    // phone hold event, 0 none
  if (new_state == holding) {
    // Holding hides the far end's hold, so it is remembered here; retrieve_channel reads it to
    // choose the state to return to.
    remote_held = old == on_hold ? 1 : 0;
    phone = kPhoneHeld;
  } else if (new_state == on_hold) {
    remote_held = 0;
    // From holding, this is the phone letting go of a call the far end still holds, not a new hold
    // by the far end.
    if (old == holding) phone = kPhoneRetrieved;
    else far_end = kFarEndHeld;
  } else if (new_state == connected) {
    if (old == holding) phone = kPhoneRetrieved;
    if (old == on_hold) far_end = kFarEndRetrieved;
  }
  // A rejected hold is remembered only for as long as the channel stays in holding.
  if (new_state != holding) hold_rejected = 0;
  // Stored before the events go out, so a handler that looks at the channel sees the new state.
  call_state = new_state;
  // The timer gets the address of this record's id, so the record must stay where it is while the
  // timer runs. It fires after 142 seconds.
  if (new_state == offered || new_state == closed)
    TIMEOUT_START(fallback_timer, kFallbackMs, fallback_timeout, 0, &id, owner);
  if (owner == nullptr) return;
  EventMonitor& monitor = owner->services().events;
  const str call_id = id_text();
  monitor.Notify(kClassCallState, new_state > 9 ? kHighestStateEvent : static_cast<int>(new_state), call_id);
  if (far_end != 0) monitor.Notify(kClassHold, far_end, call_id);
  if (phone != 0) monitor.Notify(kClassHold, phone, call_id);
  // Leaving connected counts even when the call goes on, as when it is put on hold.
  if (old == connected) owner->events.raise(&calls_events::talking_call_left);
}

// Looks the channel up again by id and checks its state, because a call that was offered when the
// timer started may have been answered since. Such a call is left alone.
void line_status::fallback_timeout(void* id_arg, void* owner) {
  if (owner == nullptr || id_arg == nullptr) return;
  gui_calls* calls = static_cast<gui_calls*>(owner);
  int channel_id = *static_cast<int*>(id_arg);
  gui_calls::channel_iterator channel = calls->find_channel_by_id(channel_id);
  if (!channel.valid() || (channel->call_state != offered && channel->call_state != closed)) return;
  if (log_get_level(LOG_MOD_GUI) >= 7)
    log_printf(LOG_DEBUG0, LOG_MOD_GUI, "had to remove obsolete connection %d by fallback-timer!", channel_id);
  // Through delete_channel, so that no remembered position is left behind.
  calls->delete_channel(channel, kReasonTidy);
  calls->machine().goto_best_state(false);
}

void line_status::set_held(bool held) {
  // While the phone holds the call, the state stays holding and only the far end's mark changes; a
  // repeated report returns without an event.
  if (call_state == holding) {
    if ((held ? 1 : 0) == remote_held) return;
    remote_held = held ? 1 : 0;
  } else if (held) {
    set_call_state(on_hold);
  } else if (call_state == on_hold) {
    set_call_state(connected);
  }
  if (owner != nullptr) owner->services().events.Notify(kClassHold, held ? kFarEndHeld : kFarEndRetrieved, id_text());
}

// The default argument 10 is replaced by the channel's own state first; the range check then keeps
// the table index within 0..9, so 11 gives "invalid".
str line_status::call_state_name(int value) const {
  if (value == own_state) value = call_state;
  if (value < 0 || value > 9) return "invalid";
  return kStateNames[value];
}

int line_status::call_state_from_name(const str& name) { return name_index(kStateNames, 10, name, own_state); }

bool line_status::talking() const { return call_state == connected || call_state == holding || call_state == on_hold; }

void line_status::record_duration() {
  if (owner != nullptr)
    owner->record_call_duration(first_contact(), owner->identities().identity_address(identity),
                                direction == call_direction::incoming, start_secs, start_usecs);
}

// The state is read into locals first because close overwrites it. Reasons 0 and 1 skip the
// hang-up, denial and cancel, yet the channel is still closed and its dialog ended. A ringing call
// ended with reason 3 is reported as denied by the user, with 6 as denied but not by the user, and
// with 4 not at all.
void line_status::terminate(int reason) {
  const str call_id = id_text();
  const bool talking_call = talking();
  bool outgoing = call_state == calling || call_state == ringback;
  if (talking_call) {
    // Must come before close: the duration is recorded only for a call that was talking.
    record_duration();
    remote_held = 0;
  }
  if (outgoing && owner != nullptr) owner->events.raise(&calls_events::call_action, str("disconnected"), call_id);
  if (reason != 0 && reason != kReasonMarkOnly && owner != nullptr) {
    if (talking_call) {
      owner->services().sip.hangup_call(call_id);
    } else if (call_state == ringing) {
      if (reason != kReasonQuiet)
        owner->events.raise(&calls_events::incoming_call_denied, call_id, local_address, identity,
                            reason == kReasonByUser);
    } else if (outgoing) {
      if (reason != kReasonQuiet) owner->services().sip.cancel_call(call_id);
    }
  }
  close(reason);
}

// The reason is kept in end_code because channel_list::erase reads it later. On a channel already
// closed the state change does nothing, but end_code is replaced and the dialog is ended again.
void line_status::close(int reason) {
  end_code = reason;
  set_call_state(closed);
  if (owner == nullptr) return;
  // The call's own context-key pictures leave the soft keys with it.
  if (context_keys_active != 0) owner->display().softkey_images_on = 0;
  owner->services().sip.end_dialog_of_call(id_text());
}

void line_status::set_identity(int n) {
  // Binding to the same identity again keeps the contacts, including a remote party found
  // meanwhile. An empty contact list lets the binding through, which the constructor needs for its
  // first one.
  if (n < 1 || n > 12 || (n == identity && !contacts.empty())) return;
  identity = n;
  contacts.clear();
  related_contacts.clear();
  // A bare record therefore has no contacts, and first_contact gives an invalid id.
  if (owner == nullptr) return;
  remote_target_text = owner->settings().setting(aid::user_realname, n);
  if (remote_target_text.empty()) remote_target_text = owner->settings().setting(aid::user_name, n);
  // The identity's own contact stands first among the call's other parties.
  const str own = owner->identities().identity_address(n);
  if (!own.empty()) {
    list<str> numbers;
    numbers.push_back(own);
    ContactId id;
    owner->events.raise(&calls_events::contact_for_numbers, numbers, n, false, id);
    if (id.IsValid()) {
      related_contacts.push_back(id);
      owner->events.raise(&calls_events::remote_party_named, own, remote_target_text, id);
    }
  }
  // A placeholder for the remote party in the identity's own store.
  contacts.push_back(ContactId(ManagerId(ContactManagers::Memory, n)));
}

channel_list::iterator channel_list::erase(iterator pos) {
  if (!pos.valid()) return pos;
  // Read before the erase, which destroys the record.
  const int end_code = pos->end_code;
  iterator next = list<line_status>::erase(pos);
  notify_removed(end_code);
  return next;
}

// Passes 2, so emptying the list this way also drops the dialled duplicate when there are call
// lists. The tidying runs even if the list was already empty.
void channel_list::clear() {
  list<line_status>::clear();
  notify_removed(2);
}

// Does nothing while a channel is left, so it has to be called after the removal. The memory
// stores of identities 1 to 12 are cleared whatever the end code.
void channel_list::notify_removed(int end_code) {
  if (notify == 0 || !empty()) return;
  if ((end_code == 1 || end_code == 2) && lists_ != nullptr) lists_->RemoveDialedDuplicate();
  contacts_.ClearMemoryStores(1, 12, true);
}
