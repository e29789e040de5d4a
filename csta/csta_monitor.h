#pragma once
// CstaMonitor: the phone's CSTA server. Every ECMA-323 request reaches it
// through handle_request, from the SIP stack (INVITE and INFO bodies of
// type application/csta+xml) or from the web server (HTTP POST, plain or
// in a SOAP 1.1 or 1.2 envelope), and every request is answered: with the
// service's answer, or with a CSTAErrorCode answer (a SOAP fault "CSTA
// Error" when it came in SOAP).
//
// It owns the monitors that MonitorStart starts and the event reporting
// that feeds them, both for the life of the phone object; a monitor ends
// when the SIP dialog that started it ends.

#include "core/str.h"
#include "csta/connection_ids.h"
#include "csta/csta_events.h"
#include "csta/csta_monitors.h"
#include "csta/csta_names.h"

class CallControl;
class EventMonitor;
class IdentityDevices;
class settings;
class xml_tree;

// Whether the caller has made sure the request may control the phone: a
// uaCSTA request from the identity's registrar or proxy, or one that
// passed a Digest challenge; an HTTP request behind the web login.
enum class csta_trust : int { untrusted = 0, trusted = 1 };

class CstaMonitor {
 public:
  // The collaborators outlive the monitor. It starts disabled: requests
  // that come before the settings are applied are refused.
  CstaMonitor(CallControl& call_control, EventMonitor& event_monitor, IdentityDevices& identity_devices,
              settings& store);
  ~CstaMonitor();
  CstaMonitor(const CstaMonitor&) = delete;
  CstaMonitor& operator=(const CstaMonitor&) = delete;

  // From the setting csta_control, once the settings are applied.
  void set_disabled(bool disabled) { disabled_ = disabled; }
  bool disabled() const { return disabled_; }

  // Handles one request text and returns the whole answer document (never
  // empty). Texts the phone sends later (events, the device list of
  // GetSwitchingFunctionDevices) go to `reply` with `reply_context`; the
  // web server passes none. A request from an untrusted source is refused
  // with operation / securityViolation and runs nothing.
  [[nodiscard]] str handle_request(const str& text, csta_reply_sink* reply, const str& reply_context,
                                   csta_trust trust);

  // Every CSTA callID the phone hands out or accepts is an entry of it.
  connection_id_registry connection_ids;

  const csta_monitor_table& monitors() const { return monitors_; }
  const csta_event_reporting& event_reporting() const { return events_; }

 private:
  static void on_call_state(void* self, int value, const str& argument, const str& key);
  static void on_call_action(void* self, int value, const str& argument, const str& key);
  static void on_dialog_state(void* self, int value, const str& argument, const str& key);
  static void on_number_entry(void* self, int value, const str& argument, const str& key);
  // Dialog ends and number entry are watched while monitors exist.
  void sync_monitor_subscriptions();
  csta_legacy legacy();
  xml_tree answer_of(xml_tree& element, csta_reply_sink* reply, const str& reply_context, csta_trust trust);
  void run_service(int service, const CstaServiceData& request, csta_reply_sink* reply, const str& reply_context,
                   CstaServiceData& result);

  CallControl& call_control_;
  EventMonitor& event_monitor_;
  IdentityDevices& identity_devices_;
  settings& store_;
  bool disabled_ = true;
  csta_monitor_table monitors_;
  csta_event_reporting events_{call_control_, connection_ids, monitors_};
  bool watching_monitor_events_ = false;
};
