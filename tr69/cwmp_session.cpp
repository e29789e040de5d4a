// The TR-069 client's sessions: start-up, the periodic Inform, the POSTs to
// the ACS, the handling of its answers and the dispatch of its requests.

#include "core/log.h"
#include "core/lpcp.h"
#include "core/timeutil.h"
#include "settings/settings.h"
#include "tr69/cwmp_fault.h"
#include "tr69/tr69.h"
#include "xml/soap.h"

namespace {

constexpr unsigned kMaxCallbackSeconds = 1209600;
constexpr int kPostTimeoutMs = 30000;
const char kRetrySchedule[] = "5,10;10,20;20,40;40,80;160,320;320,640;640,1280;1280,2560;2560,5120";

struct method_entry {
  const char* tag;
  int code;
};

// In the order they are compared.
const method_entry kMethods[] = {
    {"cwmp:InformResponse", kCwmpInformResponse},
    {"cwmp:GetRPCMethodsResponse", kCwmpGetRpcMethodsResponse},
    {"cwmp:TransferCompleteResponse", kCwmpTransferCompleteResponse},
    {"cwmp:GetParameterNames", kCwmpGetParameterNames},
    {"cwmp:GetRPCMethods", kCwmpGetRpcMethods},
    {"cwmp:SetParameterValues", kCwmpSetParameterValues},
    {"cwmp:GetParameterValues", kCwmpGetParameterValues},
    {"cwmp:SetParameterAttributes", kCwmpSetParameterAttributes},
    {"cwmp:GetParameterAttributes", kCwmpGetParameterAttributes},
    {"cwmp:AddObject", kCwmpAddObject},
    {"cwmp:DeleteObject", kCwmpDeleteObject},
    {"cwmp:Reboot", kCwmpReboot},
    {"cwmp:Download", kCwmpDownload},
    {"cwmp:X_Qelt_Minibrowser", kCwmpMinibrowser},
    {"cwmp:X_02A3C5_Minibrowser", kCwmpMinibrowserOui},
    {"cwmp:X_Qelt_Customize", kCwmpCustomize},
    {"cwmp:X_02A3C5_Customize", kCwmpCustomizeOui},
    {"cwmp:X_Qelt_Defaults", kCwmpDefaults},
    {"cwmp:X_02A3C5_Defaults", kCwmpDefaultsOui},
    {"cwmp:Inform", kCwmpInform},
    {"cwmp:FactoryReset", kCwmpFactoryReset},
    {"cwmp:Upload", kCwmpUpload},
    {"cwmp:X_Qelt_GetWebContent", kCwmpGetWebContent},
    {"cwmp:X_02A3C5_GetDownloadTypes", kCwmpGetDownloadTypes},
};

unsigned clamp_seconds(int seconds) {
  const unsigned value = static_cast<unsigned>(seconds);
  if (value <= kMaxCallbackSeconds) return value;
  log_printf(0, LOG_MOD_PHN, "Time of %u is too long for a callback, limit it to %u\n", value, kMaxCallbackSeconds);
  return kMaxCallbackSeconds;
}

// The value of a Set-Cookie line: name=value, without its attributes.
str cookie_of(const str& line) {
  const str value = line.field(1, ':');
  return value.field(0, ';').trim();
}

}  // namespace

tr69::tr69(cwmp_host& host, param_host& params_host, lpcp_link& lid)
    : params(params_host), host_(host), lid_(lid) {}

settings* tr69::store() const { return host_.store(); }

str tr69::setting(int id) const {
  settings* s = store();
  return s != nullptr ? s->get_value(id) : str();
}

bool tr69::setting_on(int id) const { return parse_bool(setting(id), false); }

void tr69::write_setting(int id, const str& value) {
  if (settings* s = store()) s->set_value(id, value);
}

void tr69::request_store() {
  if (settings* s = store()) s->RequestStoreToFlash(false);
}

void tr69::init() {
  if (!setting_on(sid::tr69_use_acs)) return;
  if (initialised) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Attempt to re-initialze the TR69 stack. Declined!\n");
    return;
  }
  if (setting_on(sid::tr69_log)) {
    log_envelopes = true;
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Logging of envelopes for debuging purposes enabled.");
  }
  retry_schedule = host_.add_retry_schedule(str(kRetrySchedule));
  if (retry_schedule < 0)
    log_printf(LOG_WARN, LOG_MOD_TR69, "No BOTV keys left.");
  else
    log_printf(LOG_INFO, LOG_MOD_TR69, "BOTV timing created for TR69.");
  initialised = true;
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Initialize TR69 stack.\n");
  events_text = setting(sid::tr69_events);
  parse_event_list();
  send_inform(device_id());
  int interval = params.get_parameter_value(str("Device.ManagementServer.PeriodicInformInterval"), true).to_int(0);
  if (interval < 1) interval = 45;
  schedule_periodic_inform(interval);
}

void tr69::schedule_periodic_inform(int seconds) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Periodic inform scheduled every %i seconds\n", seconds);
  // 0 from the ACS would fire without pause: one period of a second.
  const int interval = seconds == 0 ? 1 : seconds;
  const unsigned armed = clamp_seconds(interval);
  periodic_timer.start("tr69/tr69.cpp", __LINE__, "void tr69::schedule_periodic_inform(int = 45)",
                       static_cast<int>(armed * 1000u), &tr69::periodic_inform_callback, 0,
                       reinterpret_cast<void*>(static_cast<intptr_t>(interval)), this);
}

void tr69::stop_periodic_inform() {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Clearing Timeout.\n");
  periodic_timer.stop();
}

void tr69::drop_stale_cookies(const str& cookie) {
  if (!periodic_cookie_seen || cookie.empty()) return;
  log_printf(0, LOG_MOD_TR69, "This is the second periodic inform with the session cookie set. Maybe something went wrong.");
  unset_cookie();
  log_printf(0, LOG_MOD_TR69, "Session cookie removed.");
  periodic_cookie_seen = false;
}

void tr69::periodic_inform_callback(void* seconds, void* self) {
  auto* t = static_cast<tr69*>(self);
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Periodic Inform Callback.\n");
  const str cookie = t->cookie_text();
  t->drop_stale_cookies(cookie);
  if (cookie.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Sending periodic Inform Request to ACS\n");
    t->add_inform_event(2);
    t->send_inform(t->device_id());
  } else {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Not sending inform. Are we in a session?\n");
    t->periodic_cookie_seen = true;
  }
  t->schedule_periodic_inform(static_cast<int>(reinterpret_cast<intptr_t>(seconds)));
}

void tr69::on_acs_changed() {
  log_printf(LOG_NOTICE, LOG_MOD_TR69,
             "ACS has changed. Switching on bootstrap and trigger bootstrap inform callback.\n");
  params.suppress_notify = 1;
  write_setting(sid::tr69_bootstrap, str("on"));
  host_.provisioning_active();
  params.suppress_notify = 0;
  request_store();
  bootstrap_timer.start("tr69/tr69.cpp", __LINE__, "void tr69::on_acs_changed()", 10000,
                        &tr69::bootstrap_inform_callback, 0, nullptr, this);
}

void tr69::bootstrap_inform_callback(void*, void* self) {
  auto* t = static_cast<tr69*>(self);
  const str cookie = t->cookie_text();
  t->drop_stale_cookies(cookie);
  if (cookie.empty()) {
    log_printf(LOG_DEBUG0, LOG_MOD_TR69, "bootstrap_inform_callback: Sending Bootstrap Inform Request to new ACS\n");
    t->send_inform(t->device_id());
  } else {
    log_printf(LOG_DEBUG0, LOG_MOD_TR69, "bootstrap_inform_callback: Still in session! Wait another 10 seconds.\n");
    t->bootstrap_timer.start("tr69/tr69.cpp", __LINE__, "static void tr69::bootstrap_inform_callback(void *, void *)",
                             10000, &tr69::bootstrap_inform_callback, 0, nullptr, t);
    t->periodic_cookie_seen = true;
  }
}

namespace {

// The envelope's header lines for the ACS.
str post_headers(const str& body, const str& cookies, bool plain_action) {
  str lines = "Content-Type: text/xml; charset=\"utf-8\"\r\n";
  if (!plain_action && body.contains(str("<cwmp:Inform>"), true))
    lines += "SOAPAction: \"cwmp:Inform\"\r\n";
  else if (!plain_action && body.contains(str("<cwmp:TransferComplete>"), true))
    lines += "SOAPAction: \"cwmp:TransferComplete\"\r\n";
  else
    lines += "SOAPAction:\r\n";
  if (!cookies.empty()) lines += "Cookie: " + cookies + "\r\n";
  return lines;
}

}  // namespace

void tr69::send_envelope(const soap_envelope& envelope, bool use_retry_schedule) {
  if (acs_url.empty()) {
    log_printf(0, LOG_MOD_TR69, "Error: No ACS specified!!!\n");
    return;
  }
  const bool empty = envelope.GetEmpty() != 0;
  const str text = empty ? str() : envelope.ToString(0);
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Username = %s\n", acs_user.c_str());
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Password set\n");
  WebUri uri(acs_url, true, true);
  uri.SetUser(acs_user, false);
  uri.SetPassword(acs_password, false);
  if (empty) {
    log_envelope(str("Sending empty POST"), true);
  } else {
    log_envelope(str::format("Host: %s; Path: %s\n", uri.GetHostPort(), uri.GetPathQuery()), true);
    log_envelope(text, true);
  }
  const str headers = post_headers(envelope.GetBody(), cookie_text(), false);
  int timeout = kPostTimeoutMs;
  if (use_retry_schedule && retry_schedule >= 0) timeout = -retry_schedule;
  host_.http_request(uri, str("POST"), text, headers, answer_to(&tr69::on_message), str(),
                     timeout, true, !empty, false, 0, kMaxAcsAnswerBytes);
}

int tr69::post_to_acs(const str& text) {
  if (acs_url.empty()) {
    log_printf(0, LOG_MOD_TR69, "Error: No ACS specified!!!\n");
    return -1;
  }
  WebUri uri(acs_url, true, true);
  uri.SetUser(acs_user, false);
  uri.SetPassword(acs_password, false);
  if (text.empty()) {
    log_envelope(str("Sending empty POST"), true);
  } else {
    log_envelope(str::format("Host: %s; Path: %s\n", uri.GetHostPort(), uri.GetPathQuery()), true);
    log_envelope(text, true);
  }
  const str headers = post_headers(text, cookie_text(), true);
  return host_.http_request(uri, str("POST"), text, headers, answer_to(&tr69::on_message),
                            str(), kPostTimeoutMs, true, true, true, 0, kMaxAcsAnswerBytes);
}

void tr69::log_envelope(const str& text, bool sent) {
  if (!log_envelopes || log_get_level() < LOG_NOTICE) return;
  const str entry = str::format("\n%s: %s\n", now_time_text(false), sent ? "Sent:" : "Received:") +
                    soap_mask_secrets(text);
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "%s", entry.c_str());
}

void tr69::on_message(const WebUri&, const str& headers, int code, const str& body) {
  on_response(headers, code, body);
}

fetch_callback tr69::answer_to(void (tr69::*handler)(const WebUri&, const str&, int, const str&)) {
  return alive_.wrap([handler](tr69& client, const WebUri& uri, const str& tag, int code, const str& body) {
    (client.*handler)(uri, tag, code, body);
  });
}

void tr69::on_response(const str& headers, int code, const str& body) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "ACS response with code %i\n", code);
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "ACS response with data %s\n", soap_mask_secrets(body).c_str());
  host_.provisioning_successful(true);
  if (code == 204) {
    end_of_session();
    return;
  }
  if (code == 200 && body.trim().empty()) {
    // Nothing more will come in this session: it ends here.
    log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Response is empty \n");
    end_of_session();
    return;
  }
  if (code == 200) {
    if (headers.empty()) {
      unset_cookie();
    } else {
      const list<str> lines = headers.tokenize(str("\n"), str("\r"), true);
      for (const str& line : lines)
        if (line.starts_with(str("Set-Cookie:"), false)) set_cookie(cookie_of(line));
    }
    handle_message(soap_envelope::Parse(body));
    return;
  }
  if (code == 401) {
    // Authentication failed for good: the session cannot go on.
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Chunked HTTP -> Authorization\n");
    unset_cookie();
    return;
  }
  if (code == 4242)
    log_printf(LOG_WARN, LOG_MOD_TR69, "The ACS's answer was refused: over %d bytes, or no memory for it\n",
               kMaxAcsAnswerBytes);
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "received error or unknown message type %d. Data: %s\n", code,
             soap_mask_secrets(body).c_str());
  unset_cookie();
  host_.provisioning_successful(false);
}

void tr69::end_of_session() {
  unset_cookie();
  if (inform_now) {
    send_inform(device_id());
    inform_now = false;
  }
  if (reboot_pending) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "ACS requested reboot. Rebooting NOW.\r\n");
    if (settings* s = store()) s->RequestStoreToFlash(true);
    host_.reboot(false);
    return;
  }
  if (upload_failed) {
    upload_failed = false;
    send_inform(device_id());
  }
  if (connection_request_queued) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Sending Queued Connection Request\n");
    add_inform_event(6);
    send_inform(device_id());
    connection_request_queued = false;
  }
  if (factory_reset_pending) host_.reboot(true);
}

void tr69::set_cookie(const str& text) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Set cookie value to %s\n", text.c_str());
  host_.provisioning_active();
  const int n = text.field_count(',', true);
  for (int i = 0; i < n; ++i) {
    const str piece = text.field(i, ',', false, true).trim(str(" \t\r\n"));
    if (piece.empty()) continue;
    bool known = false;
    for (const str& c : cookies) known = known || c.equals(piece, false);
    if (known) continue;
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "add cookie: %s\n", piece.c_str());
    cookies.push_back(piece);
  }
}

void tr69::unset_cookie() {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Unset Cookie\n");
  in_session = false;
  cookies.clear();
  host_.provisioning_done();
}

str tr69::cookie_text() const { return str::join(cookies, str(";")); }

void tr69::handle_message(const soap_envelope& request) {
  log_envelope(request.GetCwmpId() + request.GetBody(), false);
  if (cwmp_body_is_fault(request.GetBody())) {
    on_fault(request);
    return;
  }
  const int code = get_method(request);
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "handle_message:Received message --> %s.\n",
             method_display_name(code).c_str());
  // However many lines a request changes, the map file is written once.
  params.begin_write_batch();
  dispatch(code, request);
  params.end_write_batch();
}

void tr69::dispatch(int code, const soap_envelope& request) {
  switch (code) {
    case kCwmpInformResponse:
    case kCwmpTransferCompleteResponse:
      return on_inform_response(request);
    case kCwmpGetRpcMethodsResponse:
      return on_get_rpc_methods_response(request);
    case kCwmpGetRpcMethods:
      return handle_get_rpc_methods(request);
    case kCwmpSetParameterValues:
      return handle_set_parameter_values(request);
    case kCwmpGetParameterValues:
      return handle_get_parameter_values(request);
    case kCwmpGetParameterNames:
      return handle_get_parameter_names(request);
    case kCwmpGetParameterAttributes:
      return handle_get_parameter_attributes(request);
    case kCwmpSetParameterAttributes:
      return handle_set_parameter_attributes(request);
    case kCwmpAddObject:
      return handle_add_object(request);
    case kCwmpDeleteObject:
      return handle_delete_object(request);
    case kCwmpReboot:
      return handle_reboot(request);
    case kCwmpDownload:
      return handle_download(request);
    case kCwmpFactoryReset:
      return handle_factory_reset(request);
    case kCwmpUpload:
      return handle_upload(request);
    case kCwmpMinibrowser:
    case kCwmpMinibrowserOui:
      return handle_minibrowser(request);
    case kCwmpCustomize:
    case kCwmpCustomizeOui:
      return handle_customize(request);
    case kCwmpGetWebContent:
      return handle_get_web_content(request);
    case kCwmpDefaults:
    case kCwmpDefaultsOui:
      return handle_defaults(request);
    case kCwmpGetDownloadTypes:
      return handle_get_download_types(request);
    default:
      return handle_unsupported_method(request);
  }
}

int tr69::get_method(const soap_envelope& request) {
  const xml_tree body(request.GetBody(), true);
  method_name = str();
  for (auto it = body.ChildrenBegin(); it != body.GetChildList().end(); ++it) {
    const str& name = it->GetTagName();
    if (name.empty() || name[0] == '?' || name[0] == '!') continue;
    method_name = name;
    break;
  }
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Method Name => %s\n", method_name.c_str());
  for (const method_entry& m : kMethods)
    if (method_name.equals(str(m.tag), false)) return m.code;
  log_printf(0, LOG_MOD_TR69, "get_method:Could not find a method for %s\n", method_name.c_str());
  return kCwmpUnknown;
}

str tr69::method_display_name(int code) {
  switch (code) {
    case kCwmpGetRpcMethods: return str("GetRPCMethods");
    case kCwmpSetParameterValues: return str("SetParameterValues");
    case kCwmpGetParameterValues: return str("GetParameterValues");
    case kCwmpGetParameterNames: return str("GetParameterNames");
    case kCwmpGetParameterAttributes: return str("GetParameterAttributes");
    case kCwmpSetParameterAttributes: return str("SetParameterAttributes");
    case kCwmpAddObject: return str("AddObject");
    case kCwmpDeleteObject: return str("DeleteObject");
    case kCwmpReboot: return str("Reboot");
    case kCwmpDownload: return str("Download");
    case kCwmpFactoryReset: return str("FactoryReset");
    case kCwmpUpload: return str("Upload");
    case kCwmpMinibrowser:
    case kCwmpMinibrowserOui: return str("Minibrowser");
    case kCwmpCustomize:
    case kCwmpCustomizeOui: return str("Customize");
    case kCwmpGetWebContent: return str("WebContent");
    case kCwmpDefaults:
    case kCwmpDefaultsOui: return str("Qelt Defaults");
    case kCwmpGetDownloadTypes: return str("Get Download Types");
    case kCwmpInformResponse: return str("InformResponse");
    case kCwmpGetRpcMethodsResponse: return str("GetRPCMethodsResponse");
    case kCwmpTransferCompleteResponse: return str("TransferCompleteResponse");
    default: return str("Unknown");
  }
}

void tr69::on_inform_response(const soap_envelope& response) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Inform response received from server.\r\n");
  if (!setting_on(sid::tr69_bootstrap)) {
    params.suppress_notify = 1;
    write_setting(sid::tr69_bootstrap, str("off"));
    host_.provisioning_done();
    params.suppress_notify = 0;
    request_store();
  }
  // The events the answered Inform carried are reported: they are not
  // loaded again at the next start.
  if (inform_outstanding && !setting(sid::tr69_events).empty()) {
    write_setting(sid::tr69_events, str());
    request_store();
  }
  const str status = setting(sid::tr69_download_status);
  if (!status.empty() && !download_pending) {
    send_transfer_complete(response.GetCwmpId(), false);
  } else if (!upload_record.empty()) {
    send_transfer_complete(response.GetCwmpId(), true);
  } else {
    send_envelope(soap_envelope(1), false);
  }
  inform_outstanding = false;
}

void tr69::on_get_rpc_methods_response(const soap_envelope&) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Received reponse for GetRPCMethods from ACS\n");
}

void tr69::on_fault(const soap_envelope&) {
  log_printf(0, LOG_MOD_TR69, "Received Fault\n");
  unset_cookie();
}

void tr69::send_answer(const str& id, const str& body) {
  soap_envelope envelope(body, 0);
  envelope.AddHeader(soap_header(str("ID"), id, 1));
  send_envelope(envelope, false);
}

str tr69::fault_text(int code) { return cwmp_fault_text(code); }

void tr69::send_fault(int code, const str& id) { send_answer(id, fault_text(code)); }

str tr69::set_parameter_values_fault() {
  return cwmp_set_parameter_values_fault(wrong_parameters,
                                         [this](const str& name) { return params.get_parameter_modifier(name); });
}

// --- connection requests ------------------------------------------------------

void tr69::send_tunnel_message(const str& words, int tunnel, const str& body) {
  lpcp_writer w(words);
  w.header("Name", str("TR69 ") + str(tunnel, 0));
  if (!body.empty()) w.header("Content-Length", body.length());
  w.header("CSeq", lid_.next_cseq_text());
  send_message(lid_, w, body);
}

void tr69::on_tcp_accept(int connection, const str& remote) { requests.on_accept(connection, remote); }

void tr69::on_lpcp_command(int connection, const str& data) {
  requests.on_data(connection, data, setting(sid::tr69_cnr_user), setting(sid::tr69_cnr_pass),
                   setting(sid::dns_domain));
}

void tr69::send_connection_request() {
  log_printf(5, LOG_MOD_TR69, "Sending Connection Request\n");
  add_inform_event(6);
  send_inform(device_id());
}

void tr69::request_session() {
  add_inform_event(6);
  if (!cookies.empty() || in_session) {
    log_printf(5, LOG_MOD_TR69, "We are in a session. Will queue Connection Request.\n");
    connection_request_queued = true;
    return;
  }
  send_inform(device_id());
}
