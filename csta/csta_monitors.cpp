/*
 * Keeps the running monitors in a map keyed by their id as decimal text, and draws those ids from
 * process-wide counters that live outside the table and so survive it.
 */
#include "csta/csta_monitors.h"

#include "csta/call_control.h"

namespace {

struct process_counters {
  int monitor_cross_ref = 42;
  int service_cross_ref = 4711;
};

process_counters& counters() {
  static process_counters c;
  return c;
}

}  // namespace

// Counts before returning, so the start value 42 is itself never handed out; the service counter
// below returns first and does hand out 4711.
int csta_next_monitor_cross_ref() { return ++counters().monitor_cross_ref; }

int csta_next_service_cross_ref() { return counters().service_cross_ref++; }

csta_monitor_table::add_result csta_monitor_table::add(csta_reply_sink* reply, const str& reply_context,
                                                       const str& device, str& id) {
  if (reply == nullptr) return add_result::no_reply;
  if (monitors_.count() >= kMaxMonitors) return add_result::full;
  id = str(csta_next_monitor_cross_ref(), 0);
  monitors_.insert(id, csta_monitor_details{reply, reply_context, device});
  return add_result::added;
}

bool csta_monitor_table::remove(const str& id) { return monitors_.erase(id); }

int csta_monitor_table::remove_context(const str& reply_context) {
  int removed = 0;
  for (auto it = monitors_.begin(); it.valid();) {
    if (it->value.reply_context == reply_context) {
      // erase yields the entry after the removed one, so the iterator must not be advanced as
      // well.
      it = monitors_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

list<str> csta_monitor_table::monitors_of_device(const CallControl& call_control, const str& device) const {
  list<str> ids;
  for (auto it = monitors_.begin(); it.valid(); ++it)
    if (call_control.same_device(it->value.device, device)) ids.push_back(it->key);
  return ids;
}
