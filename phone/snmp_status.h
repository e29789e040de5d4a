#pragma once
// The SNMP agent's status source: the SIP stack's and the web server's
// counts of the running phone.

#include "snmp/snmp_agent.h"

class phone;

class phone_snmp_status : public snmp_status_source {
 public:
  explicit phone_snmp_status(phone& ph) : ph_(ph) {}

  bool identity_registered(int index) override;
  int registered_count() override;
  int received_packets() override;
  int pending_packets() override;
  int sip_connections() override;
  int http_connections() override;
  int https_connections() override;
  int xml_connections() override;
  int subscriptions() override;
  int dialog_subscriptions() override;
  int call_list_entries_added() override;

 private:
  phone& ph_;
};
