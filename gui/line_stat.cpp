/*
 * Keeps the state, end code and identity of a call line, and takes lines out of the list that
 * holds them. Ending a line runs from terminate through close, which stores the reason and then
 * goes to closed by way of set_call_state, where the hold flags are settled from the old and new
 * states. The list passes each removal on to notify_removed after the entry has gone.
 */
#include "gui/line_stat.h"

#include "core/log.h"
#include "core/pending.h"

namespace {

// The position is the numeric value of the state, so the order must follow call_state_e; both name
// functions rely on it.
const char* const kStateNames[10] = {"connected", "holding", "on_hold", "offered", "ringing",
                                     "closed",    "offhook", "calling", "ringback", "auto_redial"};

}  // namespace

line_status::line_status() = default;

line_status::~line_status() {
  if (log_get_level(LOG_MOD_GUI) >= 9) log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Line %d: Destruct\n", id);
}

void line_status::set_call_state(call_state_e new_state) {
  if (new_state == call_state) return;
  if (log_get_level(LOG_MOD_GUI) >= 9)
    log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Line %d: state change '%s' (%d) -> '%s' (%d)\n", id,
               call_state_name(call_state).c_str(), static_cast<int>(call_state), call_state_name(new_state).c_str(),
               static_cast<int>(new_state));
  // This must run before call_state is overwritten, since it asks whether the line was on_hold
  // until now. Going from on_hold to holding sets remote_held to 1, from connected to holding sets
  // it to 0.
  if (new_state == holding) remote_held = call_state == on_hold ? 1 : 0;
  if (new_state == on_hold) remote_held = 0;
  if (new_state != holding) hold_rejected = 0;
  call_state = new_state;
  PENDING("line_status::set_call_state");  // fallback timer and the event monitor's reports
}

// own_state stands for the line's present state. Values outside 0 to 9 give "invalid" and never
// reach the table.
str line_status::call_state_name(int value) const {
  if (value == own_state) value = call_state;
  if (value < 0 || value > 9) return "invalid";
  return kStateNames[value];
}

// An unknown name gives own_state, which call_state_name reads as the present state and not as an
// error.
int line_status::call_state_from_name(const str& name) {
  for (int v = 0; v < 10; ++v)
    if (name == kStateNames[v]) return v;
  return own_state;
}

void line_status::terminate(int reason) {
  PENDING("line_status::terminate");
  close(reason);
}

void line_status::close(int reason) {
  PENDING("line_status::close");
  end_code = reason;
  set_call_state(closed);
}

// Numbers outside 1 to 12 are ignored and the line keeps its identity.
void line_status::set_identity(int n) {
  if (n < 1 || n > 12 || n == identity) return;
  identity = n;
  PENDING("line_status::set_identity");  // the identity's contacts and texts
}

channel_list::iterator channel_list::erase(iterator pos) {
  if (!pos.valid()) return pos;
  // The direction is read first because the entry no longer exists after the erase.
  int direction = pos->direction;
  iterator next = list<line_status>::erase(pos);
  notify_removed(direction);
  return next;
}

void channel_list::clear() {
  list<line_status>::clear();
  notify_removed(2);
}

void channel_list::notify_removed(int) {
  if (notify == 0 || !empty()) return;
  PENDING("channel_list::notify_removed");
}
