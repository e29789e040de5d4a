#include "gui/phonebook/phonebook_sip_subscriber.h"

#include "gui/phonebook/phonebook.h"

phonebook_sip_subscriber::phonebook_sip_subscriber(gui_phonebook& phonebook, call_event_list& events)
    : phonebook_(phonebook), registration_(events, *this) {}

void phonebook_sip_subscriber::if_remote_party(const str& call_id, const str& remote, const str& number,
                                               const str& display, int force, int on_behalf_of, int asserted,
                                               int alert_class) {
  phonebook_.if_remote_party(call_id, remote, number, display, force, on_behalf_of, asserted, alert_class);
}
void phonebook_sip_subscriber::if_sipfrag_to(const str& call_id, const str& to) {
  phonebook_.if_sipfrag_to(call_id, to);
}
