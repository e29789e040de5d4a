#pragma once
// The TR-069 client.

#include "Common/eventloop/timer.h"
#include "core/alive_guard.h"
#include "core/list.h"
#include "core/lpcp_link.h"
#include "core/str.h"
#include "core/uri.h"
#include "core/url_fetch.h"
#include "tr69/cwmp_connection.h"
#include "tr69/cwmp_host.h"
#include "tr69/param_parser.h"

class soap_envelope;

// Who the phone is, for the Inform.
struct cwmp_device_id {
  str oui;
  str product_class;
  str serial_number;
};

// Method codes of the requests and answers the ACS sends.
enum cwmp_method : int {
  kCwmpGetRpcMethods = 0,
  kCwmpSetParameterValues = 1,
  kCwmpGetParameterValues = 2,
  kCwmpGetParameterNames = 3,
  kCwmpGetParameterAttributes = 4,
  kCwmpSetParameterAttributes = 5,
  kCwmpAddObject = 6,
  kCwmpDeleteObject = 7,
  kCwmpReboot = 8,
  kCwmpDownload = 9,
  kCwmpFactoryReset = 10,
  kCwmpInform = 11,
  kCwmpUpload = 12,
  kCwmpMinibrowser = 50,
  kCwmpMinibrowserOui = 51,
  kCwmpCustomize = 52,
  kCwmpGetWebContent = 53,
  kCwmpCustomizeOui = 54,
  kCwmpDefaults = 55,
  kCwmpDefaultsOui = 56,
  kCwmpGetDownloadTypes = 57,
  kCwmpUnknown = 99,
  kCwmpInformResponse = 1000,
  kCwmpGetRpcMethodsResponse = 1001,
  kCwmpTransferCompleteResponse = 1002,
};

class tr69 {
 public:
  // The ACS's answer to a POST is taken up to this size; a larger one is
  // refused as it arrives (the web client's 4242) and ends the session.
  // Twice the largest document the display takes, so that a document the
  // ACS pushes to the display still fits in its envelope.
  static constexpr int kMaxAcsAnswerBytes = 2 * kMaxDocumentBytes;
  // What one request may have the client handle: the names, name-value
  // pairs or attribute structs it carries, a partial path counting for the
  // names it stands for. A request with more is answered with fault 9004
  // (resources exceeded), and so is one whose SetParameterValues fault
  // would grow past kMaxFaultBytes.
  static constexpr int kMaxParameters = 1000;
  static constexpr int kMaxFaultBytes = 256 * 1024;

  // The host gives what the client needs of the phone, params_host what its
  // parameter map needs; connection requests are answered through lid.
  tr69(cwmp_host& host, param_host& params_host, lpcp_link& lid);
  tr69(const tr69&) = delete;
  tr69& operator=(const tr69&) = delete;

  cwmp_host& host() const { return host_; }

  // Set while the client changes parameters.
  int tr69_settings_pending = 0;
  // The parameter map.
  param_parser params;

  // A connection request on the tunnel "TR69 <connection>".
  void on_lpcp_command(int connection, const str& data);
  void on_tcp_accept(int connection, const str& remote);
  // Asks the ACS to connect now (a check-sync from the SIP server).
  void send_connection_request();

  // Connection requests on the tunnel "TR69".
  connection_requests requests{[this](const str& words, int tunnel, const str& body) {
                                 send_tunnel_message(words, tunnel, body);
                               },
                               [this] { request_session(); }};
  // Sends "TUNNEL TCP PDU" or "TUNNEL TCP CLOSE" for "TR69 <tunnel>" to lid.
  void send_tunnel_message(const str& words, int tunnel, const str& body);
  // A session with the event "6 CONNECTION REQUEST" (queued while one runs).
  void request_session();
  // The "ID" header of the requests the client starts: 100, 101, ...
  int next_cwmp_id() { return next_id++; }

  // ---- Session (cwmp_session.cpp) -------------------------------------------
  void init();
  void schedule_periodic_inform(int seconds = 45);
  void stop_periodic_inform();
  static void periodic_inform_callback(void* seconds, void*);
  void on_acs_changed();
  static void bootstrap_inform_callback(void*, void*);
  void send_envelope(const soap_envelope& envelope, bool use_retry_schedule);
  int post_to_acs(const str& text);
  void on_message(const WebUri& uri, const str& headers, int code, const str& body);
  void on_response(const str& headers, int code, const str& body);
  // A web answer for handler, dropped once the client is gone.
  fetch_callback answer_to(void (tr69::*handler)(const WebUri&, const str&, int, const str&));
  void handle_message(const soap_envelope& request);
  // Hands a request to the handler of its method code.
  void dispatch(int code, const soap_envelope& request);
  int get_method(const soap_envelope& request);
  static str method_display_name(int code);
  void on_inform_response(const soap_envelope& response);
  void on_get_rpc_methods_response(const soap_envelope&);
  void on_fault(const soap_envelope&);
  void set_cookie(const str& text);
  void unset_cookie();
  str cookie_text() const;
  void log_envelope(const str& text, bool sent);

  // ---- Inform and events (cwmp_inform.cpp) ----------------------------------
  void send_inform(const cwmp_device_id& id);
  cwmp_device_id device_id();
  void add_inform_event(int code);
  void parse_event_list();
  void add_inform_param(const str& name, bool send_now);
  str event_struct(int code, const str& command_key);
  static str event_code_text(int code);
  str download_command_key();
  str current_time();
  str first_use_time();
  void trigger_update(int seconds);
  static void update_callback(void*, void*);
  void send_transfer_complete(const str& id, bool upload);
  void send_request_download(int file_type);
  void send_get_rpc_methods();
  str inform_body(const cwmp_device_id& id);

  // ---- Faults (cwmp_fault.cpp texts) -----------------------------------------
  static str fault_text(int code);
  void send_fault(int code, const str& id);
  str set_parameter_values_fault();

  // ---- Parameter value RPCs (cwmp_values.cpp) --------------------------------
  void handle_get_rpc_methods(const soap_envelope& request);
  void handle_get_parameter_values(const soap_envelope& request);
  void handle_set_parameter_values(const soap_envelope& request);
  void handle_unsupported_method(const soap_envelope& request);
  void handle_wrong_parameter(const str& id);
  // Fault 9004 for a request over kMaxParameters (count of them) or whose
  // fault would pass kMaxFaultBytes.
  void resources_exceeded(const str& id, int count);
  static str parameter_value_struct(const str& name, const str& value, const str& type);

  // ---- Names, attributes, objects (cwmp_names.cpp) ---------------------------
  void handle_get_parameter_names(const soap_envelope& request);
  void handle_set_parameter_attributes(const soap_envelope& request);
  void handle_get_parameter_attributes(const soap_envelope& request);
  void handle_add_object(const soap_envelope& request);
  void handle_delete_object(const soap_envelope& request);

  // ---- Transfers and device (cwmp_transfer.cpp) ------------------------------
  void handle_download(const soap_envelope& request);
  void handle_upload(const soap_envelope& request);
  void handle_reboot(const soap_envelope& request);
  void handle_factory_reset(const soap_envelope& request);
  void send_download_response(bool pending, const str& start, const str& complete, const str& id);
  void on_upload_done(const WebUri& uri, const str& headers, int code, const str& body);
  void on_defaults_downloaded(const WebUri& uri, const str& tag, int code, const str& body);
  void on_certificate_downloaded(const WebUri& uri, const str& tag, int code, const str& body);
  void on_configuration_downloaded(const WebUri& uri, const str& tag, int code, const str& body);
  static void reboot_callback(void*, void*);

  // ---- Vendor RPCs (cwmp_vendor.cpp) -----------------------------------------
  void handle_get_download_types(const soap_envelope& request);
  void handle_customize(const soap_envelope& request);
  void handle_get_web_content(const soap_envelope& request);
  void handle_defaults(const soap_envelope& request);
  void handle_minibrowser(const soap_envelope& request);
  void on_web_content(const WebUri& uri, const str& tag, int code, const str& body);

  // ---- State -----------------------------------------------------------------
  bool periodic_cookie_seen = false;
  bool factory_reset_pending = false;
  bool connection_request_queued = false;
  bool inform_now = false;
  str transfer_start_time;
  bool settings_from_acs = false;
  bool reboot_pending = false;
  bool log_envelopes = false;
  bool upload_failed = false;
  bool in_session = false;
  bool inform_outstanding = false;
  bool boot_pending = true;
  bool update_triggered = false;
  bool initialised = false;
  int next_id = 100;
  list<str> events;
  str events_text;
  timeout periodic_timer;
  timeout update_timer;
  timeout bootstrap_timer;
  timeout reboot_timer;
  list<str> cookies;
  str acs_url, acs_user, acs_password;
  bool download_pending = false;
  str upload_record;
  str method_name;
  str upload_envelope_id;
  list<str> wrong_parameters;
  int retry_schedule = -1;

 private:
  // The firmware URL of a Download whose update waits for its delay.
  str update_url_;
  settings* store() const;
  str setting(int id) const;
  bool setting_on(int id) const;
  void write_setting(int id, const str& value);
  void request_store();
  void send_answer(const str& id, const str& body);
  // Cookies seen by a second timer round in a row end the session.
  void drop_stale_cookies(const str& cookie);
  void end_of_session();

  cwmp_host& host_;
  lpcp_link& lid_;
  alive_guard<tr69> alive_{*this};
};
