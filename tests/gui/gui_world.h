#pragma once
// What a GUI outside a phone is handed: a quiet host (no display, no
// audio, no web server, no update marks), an LPCP link that drops what it
// is given, and fresh objects below the GUI.

#include "Common/dns/dns_resolver.h"
#include "contacts/contact_manager_registry.h"
#include "contacts/mwi.h"
#include "core/lpcp_link.h"
#include "core/url_fetch.h"
#include "csta/call_control.h"
#include "csta/call_control_host.h"
#include "csta/event_monitor.h"
#include "emergency/emergency_calls.h"
#include "fkeys/key_handler.h"
#include "fkeys/replacement_plan.h"
#include "Common/eventloop/timer.h"
#include "gui/base/services.h"
#include "models/presence.h"
#include "provisioning/provisioning.h"
#include "sip/sip_interface.h"
#include "support/quiet_gui_host.h"
#include "support/unlinked_media.h"
#include "utils/ntp.h"
#include "webclient/web_dispatcher.h"
#include "webclient/xcapclient.h"

// Call control without calls: every operation finds nothing to act on.
class no_calls_host : public call_control_host {
 public:
  list<call_channel> calls() const override { return list<call_channel>(); }
  bool find_call(int, call_channel&) const override { return false; }
  str identity_address(int) const override { return str(); }
  int identity_for_address(const str&) const override { return -1; }
  bool identity_is_active(int) const override { return false; }
  bool identity_is_usable(int) const override { return false; }
  str normalize_uri(const str& uri) const override { return uri; }
  str csta_device_uri(const str&, int) const override { return str(); }
  int start_call(const str&, const str&, int) override { return -1; }
  int call_number(const str&, const str&, const str&, const str&) override { return -1; }
  bool answer_ringing_call(int) override { return false; }
  bool end_call(int) override { return false; }
  int hold_calls(const list<unsigned>&, int) override { return 2; }
  int retrieve_calls(const list<unsigned>&) override { return 2; }
  int conference_calls(const list<unsigned>&) override { return 2; }
  int transfer_calls(int, int) override { return 2; }
  void send_dtmf_digits(const str&) override {}
  void update_remote_contact(int, const Contact&) override {}
};

class dropped_lpcp : public lpcp_link {
 public:
  void send(const str&) override {}
  int next_cseq() override { return cseq_++; }

 private:
  int cseq_ = 1;
};

struct gui_world {
  gui_world() = default;
  // The world's stack sends its own media requests to `stack_media`.
  explicit gui_world(MediaInterface* stack_media) : sip(&sip_store, stack_media) {}
  // The world's stack reads `store` in place of its own.
  explicit gui_world(settings& store) : sip(&store) {}

  quiet_gui_host host;
  // What the GUI sends to lid is dropped, unless a test points `link` at
  // its own link before the GUI is made.
  dropped_lpcp lpcp;
  lpcp_link* link = &lpcp;
  // What the world's stack reads (a sip_world fills it).
  settings sip_store;
  sip_interface sip{&sip_store};
  EmergencyCalls emergency;
  Presence presence;
  Mwi mwi;
  // The directory client's settings: no directory configured.
  settings contact_settings;
  ContactManagerRegistry contacts{contact_settings};
  dns_resolver dns;
  ntp_client ntp{&dns};
  EventMonitor events;
  no_calls_host call_host;
  CallControl call_control{call_host};
  KeyHandler key_handler;
  ReplacementPlan replacement_plan;
  // The GUI's subscribers hear what a test raises here (the world's stack
  // reports elsewhere).
  call_event_list sip_events;
  // What the GUI fetches with; a test sets the functions it answers with.
  url_fetcher fetches;
  provisioning_data provisioning{fetches};
  XcapClient xcap;
  Dispatcher web_services;
  // The GUI's media requests are dropped, unless a test points this at its
  // own interface before the GUI is made.
  unlinked_media quiet_media;
  MediaInterface* media = &quiet_media;

  TimerManager timers;

  gui_services services(settings* store) { return services(store, host); }
  // The same with another host for the phone.
  gui_services services(settings* store, gui_host& phone) {
    return gui_services{gui_settings_view{store}, phone, *link, timers, *media, sip, emergency, presence, mwi,
                        contacts, dns, ntp, events, call_control, key_handler, replacement_plan, sip_events, provisioning,
                        xcap, web_services, nullptr, nullptr, fetches};
  }
};
