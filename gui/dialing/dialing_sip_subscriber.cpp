#include "gui/dialing/dialing_sip_subscriber.h"

#include "gui/dialing/dialing.h"
#include "gui/identities/identities.h"

dialing_sip_subscriber::dialing_sip_subscriber(gui_dialing& dialing, gui_identities& identities,
                                               call_event_list& events)
    : dialing_(dialing), identities_(identities), registration_(events, *this) {}

void dialing_sip_subscriber::add_number_guesses(const list<str>& lines, const list<str>& addresses) {
  dialing_.add_guesses(lines, addresses);
}
// The identities take the proxy's answer; whether a guess is running is
// the dialling's.
void dialing_sip_subscriber::if_proxy_config(const str& server) {
  identities_.if_proxy_config(server, dialing_.guess_active != 0);
}
