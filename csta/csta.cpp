#include "csta/csta.h"

CstaMonitor::CstaMonitor(CallControl* control, list<event_monitor_entry>* event_lists, EventMonitor* monitor,
                         IdentityDevices* devices)
    : control_(control), event_lists_(event_lists), monitor_(monitor), devices_(devices) {}
