#pragma once
// The phone root object. Only the members the settings store uses are
// declared so far.

#include "Common/dns/dns_resolver.h"
#include "Common/eventloop/ntp_client.h"
#include "Common/eventloop/syslog_client.h"
#include "contacts/contact_manager_registry.h"
#include "contacts/xcap_client.h"
#include "core/str.h"
#include "fkeys/phone_state_conditions.h"
#include "fkeys/replacement_plan.h"
#include "gui/emergency_calls.h"
#include "gui/gui_object.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "tr69/tr69.h"
#include "webserver/webserver.h"

class phone {
 public:
  settings set;
  gui_object gui;
  ReplacementPlan replacement_plan;
  webserver web;
  XcapClient xcap;
  ContactManagerRegistry contacts;
  tr69 tr69_client;
  sip_interface sip;
  PhoneStateConditions phone_state_conditions;
  EmergencyCalls emergency;
  dns_resolver dns;
  ntp_client ntp;
  SyslogClient syslog;
  int address_mode = 1;  // 1 IPv4, 2 IPv6
  int csta_disabled = 0;

  void send_lpcp(const str& message);
  int next_cseq();
  void send_ethernet_speed(const str& port, const str& speed);
  void reboot(int delay);
};

// The one phone object; null while lid is not connected.
extern phone* the_phone;
