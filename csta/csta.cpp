#include "csta/csta.h"

#include "core/pending.h"

CstaMonitor::CstaMonitor(CallControl* control, list<event_monitor_entry>* event_lists, EventMonitor* monitor,
                         IdentityDevices* devices)
    : control_(control), event_lists_(event_lists), monitor_(monitor), devices_(devices) {}
void CallControl::send_digits(const str&, const list<int>&) { PENDING("CallControl::send_digits"); }
void CstaMonitor::handle_request(str& out, const str&, void*, const str&) {
  PENDING("CstaMonitor::handle_request");
  out = str();
}

void EventMonitor::Notify(int, int, const str&) { PENDING("EventMonitor::Notify"); }
void EventMonitor::Subscribe(int, int, Callback, const str&) { PENDING("EventMonitor::Subscribe"); }
