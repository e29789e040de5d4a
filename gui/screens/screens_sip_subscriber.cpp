#include "gui/screens/screens_sip_subscriber.h"

#include "gui/screens/screens.h"

screens_sip_subscriber::screens_sip_subscriber(gui_screens& screens, call_event_list& events)
    : screens_(screens), registration_(events, *this) {}

void screens_sip_subscriber::if_message_summary(int identity, const str&, const str& body) {
  screens_.message_summary(identity, body);
}
