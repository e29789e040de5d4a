/*
 * Answers each status query by reading the live state of the phone or web server at that moment;
 * nothing is cached here, so successive calls can differ. The phone is held by reference and must
 * outlive this object.
 */
#include "phone/snmp_status.h"

#include "phone/phone.h"

bool phone_snmp_status::identity_registered(int index) { return ph_.sip.registrations[index].registered != 0; }

int phone_snmp_status::registered_count() {
  int n = 0;
  // Any nonzero registered value counts as one, the same test identity_registered() makes.
  for (const auto& r : ph_.sip.registrations) n += r.registered != 0 ? 1 : 0;
  return n;
}

int phone_snmp_status::received_packets() { return ph_.sip.received_packets.count(); }
int phone_snmp_status::pending_packets() { return ph_.sip.pending_packets.count(); }
int phone_snmp_status::sip_connections() { return ph_.sip.connections.count(false); }
int phone_snmp_status::http_connections() { return webserver::http_connection_count(); }
int phone_snmp_status::https_connections() { return webserver::https_connection_count(); }
int phone_snmp_status::xml_connections() { return webserver::xml_connection_count(); }
int phone_snmp_status::subscriptions() { return ph_.sip.subscriptions.count(); }
int phone_snmp_status::dialog_subscriptions() { return ph_.sip.dialog_subscriptions.count(); }

int phone_snmp_status::call_list_entries_added() { return ph_.gui.call_lists.GetAddedCounter(); }
