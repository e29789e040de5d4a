// The Inform with its events, DeviceId and parameter list; TransferComplete;
// the software update the ACS asks for.

#include "core/log.h"
#include "core/timeutil.h"
#include "settings/settings.h"
#include "tr69/cwmp_fault.h"
#include "tr69/tr69.h"
#include "xml/soap.h"

namespace {

constexpr unsigned kMaxCallbackSeconds = 1209600;

const char* const kInformNames[] = {
    "Device.DeviceSummary",
    "Device.DeviceInfo.HardwareVersion",
    "Device.DeviceInfo.SoftwareVersion",
    "Device.DeviceInfo.SpecVersion",
    "Device.DeviceInfo.ProvisioningCode",
    "Device.ManagementServer.ParameterKey",
    "Device.ManagementServer.ConnectionRequestURL",
    "Device.LAN.IPAddress",
};

// The fields of a ";" list; runs of separators give no empty fields.
list<str> fields_of(const str& text) { return text.tokenize(str(";\r\n"), str(), true, str("\"")); }

str time_text(int64_t t) { return format_date(t, false, true) + "T" + format_time(t, true, false); }

}  // namespace

str tr69::event_code_text(int code) {
  switch (code) {
    case 0: return str("0 BOOTSTRAP");
    case 1: return str("1 BOOT");
    case 2: return str("2 PERIODIC");
    case 3: return str("3 SCHEDULED");
    case 4: return str("4 VALUE CHANGE");
    case 5: return str("5 KICKED");
    case 6: return str("6 CONNECTION REQUEST");
    case 7: return str("7 TRANSFER COMPLETE");
    case 8: return str("8 DIAGNOSTICS COMPLETE");
    case 9: return str("9 REQUEST DOWNLOAD");
    case 10: return str("10 AUTONOMOUS TRANSFER COMPLETE");
    case 20: return str("M Reboot");
    case 21: return str("M ScheduleInform");
    case 22: return str("M Download");
    case 23: return str("M Upload");
    default: return str();
  }
}

void tr69::add_inform_event(int code) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Adding inform event.\n");
  bool known = false;
  for (const str& e : events) known = known || e.to_int(-1) == code;
  if (known) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "add_inform_event:event already in the list.\n");
  } else {
    events.push_back(str(code, 0));
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "add_inform_event:add %i to the event list.\n", code);
  }
  events_text = str::join(events, str(";"));
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "write back event list %s to stk_tr69_events.\n", events_text.c_str());
}

void tr69::parse_event_list() {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "parse_event_list: tr_69_events content is %s\n", events_text.c_str());
  const list<str> codes = fields_of(events_text);
  for (const str& code : codes) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "parse_event_list: adding %s to the event list.\n", code.c_str());
    events.push_back(code);
  }
}

void tr69::add_inform_param(const str& name, bool send_now) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Adding inform param %s. \n", name.c_str());
  add_inform_event(4);
  const str known = setting(sid::tr69_params);
  const list<str> names = known.tokenize(str(";"), str(), true);
  for (const str& n : names)
    if (n.equals(name, false)) return;
  write_setting(sid::tr69_params, known + ";" + name);
  request_store();
  if (send_now) send_inform(device_id());
}

str tr69::event_struct(int code, const str& command_key) {
  const str key = code == 7 || code == 22 ? download_command_key() : command_key;
  return "<EventStruct><EventCode>" + event_code_text(code) + "</EventCode><CommandKey>" + key +
         "</CommandKey></EventStruct>";
}

str tr69::download_command_key() {
  const str status = setting(sid::tr69_download_status);
  if (status.empty()) return str();
  const int semi = status.find(';');
  return semi < 0 ? status : status.left(semi);
}

str tr69::current_time() { return time_text(local_now()); }

str tr69::first_use_time() {
  const time_zone z = time_zone_get();
  int64_t seconds = 0;
  get_local_time(&seconds, nullptr, z.dst_start, z.dst_end, z.dst_offset, 0, 0);
  return time_text(seconds);
}

cwmp_device_id tr69::device_id() {
  cwmp_device_id id;
  id.oui = params.get_parameter_value(str("Device.DeviceInfo.ManufacturerOUI"), true);
  if (id.oui.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Could not find ManufacturerOUI in param map. Use default value: 02A3C5 \n");
    id.oui = str("02A3C5");
  }
  id.serial_number = setting(sid::mac).substr(6);
  id.product_class = params.get_parameter_value(str("Device.DeviceInfo.ProductClass"), true);
  if (id.product_class.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69,
               "Could not find ProductClass in param map. Use default value:  qelt VoIP phones\n");
    id.product_class = str("qelt VoIP phones");
  }
  return id;
}

str tr69::inform_body(const cwmp_device_id& id) {
  str body = "\t<cwmp:Inform>";
  body += "<DeviceId><Manufacturer>qelt</Manufacturer><OUI>" + xml_escape(id.oui, false, false, true) +
          "</OUI><ProductClass>" + xml_escape(id.product_class, false, false, true) + "</ProductClass><SerialNumber>" +
          xml_escape(id.serial_number, false, false, true) + "</SerialNumber></DeviceId>";
  if (!events.empty()) {
    body += str::format("\t\t<Event soap-enc:arrayType=\"cwmp:EventStruct[%d]\">\n", events.count());
    for (const str& e : events) body += event_struct(e.to_int(0), str());
    body += "\t\t</Event>\n";
  } else {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "send_inform:event list is empty.\n");
    body +=
        "\t\t<Event soap-enc:arrayType=\"cwmp:EventStruct[1]\">\n\t\t\t<EventStruct>\n\t\t\t\t<EventCode>1 "
        "BOOT</EventCode>\n\t\t\t\t<CommandKey></CommandKey>\n\t\t\t</EventStruct>\n\t\t</Event>\n";
  }
  body += "\t\t<MaxEnvelopes>1</MaxEnvelopes>\n";
  body += "\t\t<CurrentTime>" + current_time() + "</CurrentTime>\n";
  body += "\t\t<RetryCount>0</RetryCount>\n";

  list<str> names = setting(sid::tr69_params).tokenize(str(";"), str(), true);
  const char* const gateway[] = {"Device.GatewayInfo.ManufacturerOUI", "Device.GatewayInfo.ProductClass",
                                 "Device.GatewayInfo.SerialNumber"};
  bool gateway_known = true;
  for (const char* g : gateway) gateway_known = gateway_known && !params.get_parameter_value(str(g), true).empty();
  if (gateway_known)
    for (const char* g : gateway) names.push_back(str(g));
  for (const char* n : kInformNames) names.push_back(str(n));

  body += str::format("<ParameterList soap-enc:arrayType=\"cwmp:ParameterValueStruct[%d]\">", names.count());
  for (const str& name : names) {
    const str type = params.get_parameter_type(name);
    body += "<ParameterValueStruct><Name>" + xml_escape(name, false, false, true) + "</Name><Value xsi:type=\"xsd:" +
            type + "\">" + xml_escape(params.get_parameter_value(name, true), false, false, true) +
            "</Value></ParameterValueStruct>";
  }
  body += "</ParameterList>";
  body += "</cwmp:Inform>";
  return body;
}

void tr69::send_inform(const cwmp_device_id& id) {
  if (update_triggered) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Not sending inform. Update has been triggered.\n");
    return;
  }
  if (reboot_pending) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Not sending inform because we have a pending reboot request.\n");
    return;
  }
  if (in_session) {
    log_printf(LOG_DEBUG0, LOG_MOD_TR69,
               "Another session was initiated and has not yet ended. Thus not sending Inform.\n");
    return;
  }
  acs_url = setting(sid::tr69_acs_url);
  acs_user = setting(sid::tr69_acs_user);
  acs_password = setting(sid::tr69_acs_passwd);
  if (acs_url.empty()) {
    // Nothing can be sent: the events stay pending and no session opens.
    log_printf(0, LOG_MOD_TR69, "Error: No ACS specified!!!\n");
    return;
  }
  in_session = true;
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Send Inform Method to ACS.\n");
  soap_envelope envelope;
  envelope.AddHeader(soap_header(str("ID"), str(static_cast<unsigned>(next_id++), 0), 1));
  // The pending events are those of events_text (the stored ones at start,
  // and every one added since).
  events.clear();
  parse_event_list();
  if (!setting(sid::tr69_download_status).empty()) {
    add_inform_event(22);
    add_inform_event(7);
  }
  if (boot_pending) {
    add_inform_event(1);
    boot_pending = false;
  }
  if (setting_on(sid::tr69_bootstrap)) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR-69 :: Sending Bootstrap Inform to ACS.\n");
    add_inform_event(0);
    add_inform_event(4);
  }
  envelope.SetBody(inform_body(id));
  for (const str& e : events) log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Adding inform event :: %s\n", e.c_str());
  send_envelope(envelope, true);
  inform_outstanding = true;
  events_text = str();
  events.clear();
  write_setting(sid::tr69_params, str());
  request_store();
  params.set_periodic_inform_time();
}

void tr69::trigger_update(int seconds) {
  update_triggered = true;
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Will start update in %i seconds.\n", seconds);
  unsigned value = static_cast<unsigned>(seconds);
  if (value > kMaxCallbackSeconds) {
    log_printf(0, LOG_MOD_PHN, "Time of %u is too long for a callback, limit it to %u\n", value, kMaxCallbackSeconds);
    value = kMaxCallbackSeconds;
  }
  update_timer.start("tr69/tr69.cpp", __LINE__, "void tr69::trigger_update(int)", static_cast<int>(value * 1000u),
                     &tr69::update_callback, 0, this, nullptr);
}

void tr69::update_callback(void* self, void*) {
  auto* t = static_cast<tr69*>(self);
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 Update Callback\n");
  t->host_.software_update(t->update_url_);
}

void tr69::send_transfer_complete(const str& id, bool upload) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Send transfer complete to ACS.\n");
  const str status = upload ? upload_record : setting(sid::tr69_download_status);
  const str complete = current_time();
  if (status.empty()) return;
  const str key = status.field(0, ';');
  const str start = status.field(1, ';');
  int fault = 0;
  if (upload) {
    if (!parse_bool(status.field(2, ';'), false)) fault = 9011;
  } else {
    // A fourth field holds the fault of a transfer that ended here.
    fault = status.field(3, ';').to_int(0);
    if (fault == 0 && setting(sid::firmware_status).equals(str("failed"), false)) fault = 9010;
  }
  str fault_struct = "<FaultStruct><FaultCode>0</FaultCode><FaultString></FaultString></FaultStruct>";
  if (fault != 0)
    fault_struct = "<FaultStruct><FaultCode>" + str(fault, 0) + "</FaultCode><FaultString>" +
                   cwmp_fault_string(fault) + "</FaultString></FaultStruct>";
  soap_envelope envelope("<cwmp:TransferComplete><CommandKey>" + key + "</CommandKey>" + fault_struct +
                             "<StartTime>" + start + "</StartTime><CompleteTime>" + complete +
                             "</CompleteTime></cwmp:TransferComplete>",
                         0);
  envelope.AddHeader(soap_header(str("ID"), id, 1));
  send_envelope(envelope, false);
  if (upload) {
    upload_record = str();
  } else {
    write_setting(sid::tr69_download_status, str());
    request_store();
  }
}

void tr69::send_request_download(int file_type) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "Sending donwload request\n");
  const char* type = nullptr;
  if (file_type == 1) type = "1 Firmware Upgrade";
  if (file_type == 2) type = "2 Web Content";
  if (file_type == 3) type = "3 Vendor Configuration File";
  if (type == nullptr) return;
  soap_envelope envelope(str("<cwmp:RequestDownload>\n<FileType>") + type + "</FileType>\n</cwmp:RequestDownload>\n",
                         0);
  envelope.AddHeader(soap_header(str("ID"), str(static_cast<unsigned>(next_id++), 0), 1));
  send_envelope(envelope, false);
}

void tr69::send_get_rpc_methods() {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Request supported RPC methods from ACS.\n");
  soap_envelope envelope(str("<cwmp:GetRPCMethods></cwmp:GetRPCMethods>"), 0);
  envelope.AddHeader(soap_header(str("ID"), str(static_cast<unsigned>(next_id++), 0), 1));
  send_envelope(envelope, false);
}
