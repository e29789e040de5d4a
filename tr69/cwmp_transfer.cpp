// The ACS's transfer and device requests: Download, Upload, Reboot and
// FactoryReset.

#include "core/files.h"
#include "core/log.h"
#include "settings/settings.h"
#include "tr69/cwmp_request.h"
#include "tr69/tr69.h"
#include "webclient/webclient.h"
#include "xml/soap.h"

namespace {

constexpr int kTransferTimeoutMs = 30000;
const char kDefaultsFile[] = "/qeltconfig/defaults.xml";

struct transfer_request {
  str user, password, url, file_type, command_key;
  int delay = 0;
};

transfer_request read_transfer(const cwmp_request& r, const char* what) {
  transfer_request t;
  for (const xml_tree* m : r.members()) {
    const str& tag = m->GetTagName();
    log_printf(LOG_DEBUG0, LOG_MOD_TR69, "TR69 <==> %s Tree Segment <==> %s", what,
               soap_mask_secrets(m->ToString(false)).c_str());
    if (tag.ends_with(str("Username"), false))
      t.user = cwmp_value(*m);
    else if (tag.ends_with(str("Password"), false))
      t.password = cwmp_value(*m);
    else if (tag.equals(str("URL"), false))
      t.url = cwmp_value(*m).trim();
    else if (tag.ends_with(str("FileType"), false))
      t.file_type = cwmp_inner(*m);
    else if (tag.ends_with(str("CommandKey"), false))
      t.command_key = cwmp_inner(*m);
    else if (tag.ends_with(str("DelaySeconds"), false))
      t.delay = cwmp_inner(*m).to_int(0);
  }
  return t;
}

WebUri transfer_uri(const transfer_request& t) {
  WebUri uri(t.url, true, true);
  if (!t.user.empty()) uri.SetUser(t.user, false);
  if (!t.password.empty()) uri.SetPassword(t.password, false);
  return uri;
}

}  // namespace

void tr69::send_download_response(bool pending, const str& start, const str& complete, const str& id) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "TR69 Sending download response");
  send_answer(id, str::format("<cwmp:DownloadResponse><Status>%s</Status><StartTime>%s</StartTime><CompleteTime>%s"
                              "</CompleteTime></cwmp:DownloadResponse>",
                              pending ? "1" : "0", start, complete));
  events.clear();
}

void tr69::handle_download(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "ACS requested download.");
  download_pending = true;
  const str id = request.GetCwmpId();
  const cwmp_request r(request.GetBody());
  const transfer_request t = read_transfer(r, "Download");
  const WebUri uri = transfer_uri(t);
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Download {URL = %s; FileType = %s; CommandKey = %s; Delay = %d sec }",
             webclient::uri_for_log(uri).c_str(), t.file_type.c_str(), t.command_key.c_str(), t.delay);
  if (t.file_type.empty() || t.url.empty() || uri.GetHost().empty()) {
    log_printf(0, LOG_MOD_TR69, "Could not identify the type of the file to download!");
    download_pending = false;
    send_fault(9003, id);
    return;
  }
  const str start = current_time();
  write_setting(sid::tr69_download_status, t.command_key + ";" + start + ";" + id);
  request_store();
  const str tag = id + ";" + t.command_key + ";" + start;
  if (t.file_type.contains(str("Firmware"), true)) {
    // The update resolves its host anew.
    if (settings* s = store()) s->set_value(sid::update_host_f, str(), true);
    if (t.delay <= 0) {
      host_.software_update(uri.ToString());
      send_download_response(true, current_time(), current_time(), id);
      request_store();
      write_setting(sid::tr69_events, events_text);
      host_.reboot(false);
    } else {
      log_printf(LOG_NOTICE, LOG_MOD_TR69, "Trigger update in %i seconds.", t.delay);
      update_url_ = uri.ToString();
      trigger_update(t.delay);
      send_download_response(true, current_time(), current_time(), id);
      write_setting(sid::tr69_events, events_text);
      request_store();
    }
  } else if (t.file_type.contains(str("Configuration"), true)) {
    // Answered as pending; the TransferComplete reports how the fetch ended.
    host_.http_request(uri, str("GET"), str(), str("Accept: */*\r\n"), answer_to(&tr69::on_configuration_downloaded), tag,
                       kTransferTimeoutMs, false, false, false, 0);
    send_download_response(true, start, current_time(), id);
  } else if (t.file_type.contains(str("X 02A3C5 ParameterMap"), true)) {
    auto downloaded = [this](const WebUri& map_uri, const str&, int code, const str& body) {
      params.param_map_downloaded(map_uri, code, body);
    };
    host_.http_request(uri, str("GET"), str(), str(), downloaded, str(), kTransferTimeoutMs, false, false, false, 0);
    download_pending = false;
    send_download_response(true, start, current_time(), id);
  } else if (t.file_type.contains(str("X 02A3C5 Defaults"), true)) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Download new Factory Defaults from %s", webclient::uri_for_log(uri).c_str());
    host_.http_request(uri, str("GET"), str(), str("Accept: */*\r\n"), answer_to(&tr69::on_defaults_downloaded), tag,
                       kTransferTimeoutMs, false, false, false, 100);
  } else if (t.file_type.contains(str("X 02A3C5 Certificate"), true)) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Download Certificate from %s", webclient::uri_for_log(uri).c_str());
    host_.http_request(uri, str("GET"), str(), str("Accept: */*\r\n"), answer_to(&tr69::on_certificate_downloaded), tag,
                       kTransferTimeoutMs, false, false, false, 100);
  } else {
    log_printf(0, LOG_MOD_TR69, "filetype %s isn't supported to download!", t.file_type.c_str());
    write_setting(sid::tr69_download_status, str());
    request_store();
    download_pending = false;
    send_fault(9003, id);
  }
}

void tr69::on_configuration_downloaded(const WebUri&, const str& tag, int code, const str& body) {
  int fault = 0;
  if (code < 200 || code > 299) {
    log_printf(0, LOG_MOD_TR69, "Could not download configuration file. Error code: %i", code);
    fault = 9010;
  } else if (body.trim().empty()) {
    fault = 9018;
  } else if (!host_.apply_settings(body)) {
    fault = 9018;
  }
  if (fault == 0) request_store();
  // The outcome waits in the status for the TransferComplete.
  const str status = setting(sid::tr69_download_status);
  if (!status.empty() && status.field(2, ';') == tag.field(0, ';'))
    write_setting(sid::tr69_download_status, status.field(0, ';') + ";" + status.field(1, ';') + ";" +
                                                      status.field(2, ';') + ";" + str(fault, 0));
  request_store();
  download_pending = false;
  if (in_session)
    inform_now = true;
  else
    send_inform(device_id());
}

void tr69::on_defaults_downloaded(const WebUri&, const str& tag, int code, const str& body) {
  const str id = tag.field(0, ';');
  const str start = tag.field(2, ';');
  if (code < 200 || code > 299) {
    log_printf(0, LOG_MOD_TR69, "Could not dowload defaults XML file. Error code: %i", code);
    send_fault(9010, id);
    return;
  }
  if (!file_write(str(kDefaultsFile), body)) {
    log_printf(0, LOG_MOD_TR69, "Could not save defaults XML file.");
    send_fault(9017, id);
    return;
  }
  download_pending = false;
  add_inform_event(22);
  add_inform_event(7);
  send_download_response(false, start, current_time(), id);
}

void tr69::on_certificate_downloaded(const WebUri&, const str& tag, int code, const str& body) {
  const str id = tag.field(0, ';');
  const str start = tag.field(2, ';');
  if (code < 200 || code > 299) {
    log_printf(0, LOG_MOD_TR69, "Could not download certificate file. Error code: %i", code);
    send_fault(9010, id);
    return;
  }
  if (body.empty()) {
    log_printf(0, LOG_MOD_TR69, "Certificate file appears to be empty.");
    send_fault(9017, id);
    return;
  }
  host_.add_certificate(body);
  download_pending = false;
  add_inform_event(22);
  add_inform_event(7);
  send_download_response(false, start, current_time(), id);
}

void tr69::handle_upload(const soap_envelope& request) {
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "ACS requested upload.");
  const str id = request.GetCwmpId();
  const cwmp_request r(request.GetBody());
  const transfer_request t = read_transfer(r, "Upload");
  const WebUri uri = transfer_uri(t);
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "Upload {URL = %s; FileType = %s; CommandKey = %s; Delay = %d sec }",
             webclient::uri_for_log(uri).c_str(), t.file_type.c_str(), t.command_key.c_str(), t.delay);
  if (t.file_type.empty() || t.url.empty()) {
    log_printf(0, LOG_MOD_TR69, "Could not identify the type of the file to upload!");
    send_fault(9011, id);
    return;
  }
  upload_record = t.command_key + ";" + current_time();
  str file;
  settings* s = store();
  if (t.file_type.contains(str("Configuration"), true)) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Upload vendor specific configuration.");
    file = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<settings>\n";
    auto on = [this](const char* name) { return parse_bool(params.get_parameter_value(str(name), true), false); };
    if (s != nullptr) {
      // Secrets leave the phone masked.
      if (on("Device.X_Qelt_Export.X_Qelt_Config")) file += s->write_phone_settings_xml(false, false, true);
      if (on("Device.X_Qelt_Export.X_Qelt_FirmwareSettings")) file += s->write_firmware_settings_xml(false);
      if (on("Device.X_Qelt_Export.X_Qelt_FKeys")) file += s->write_function_keys_xml(false, false);
      if (on("Device.X_Qelt_Export.X_Qelt_Phonebook")) file += s->write_tbook_xml(false);
      if (on("Device.X_Qelt_Export.X_Qelt_Dialplan")) file += s->write_dialplan_xml(false);
    }
    file += "</settings>";
  } else if (t.file_type.contains(str("Log"), true)) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Upload log file.");
    file = host_.log_text();
  } else if (t.file_type.contains(str("X 02A3C5 ParameterMap"), true)) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Upload parameter map.");
    file = params.map();
  } else {
    log_printf(0, LOG_MOD_TR69, "filetype %s isn't supported to upload!", t.file_type.c_str());
  }
  if (file.empty()) {
    send_fault(9003, id);
    return;
  }
  upload_envelope_id = id;
  transfer_start_time = current_time();
  host_.http_request(uri, str("PUT"), file, str(), answer_to(&tr69::on_upload_done), id, kTransferTimeoutMs, true, false,
                     false, 0);
}

void tr69::on_upload_done(const WebUri&, const str&, int code, const str&) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "PUT response with code %i", code);
  const bool ok = code >= 200 && code <= 299;
  if (!ok) {
    add_inform_event(23);
    add_inform_event(7);
  }
  send_answer(upload_envelope_id,
                 str::format("<cwmp:UploadResponse><Status>%s</Status><StartTime>%s</StartTime><CompleteTime>%s"
                             "</CompleteTime></cwmp:UploadResponse>",
                             ok ? "0" : "1", transfer_start_time, current_time()));
  upload_record += ok ? ";1" : ";0";
  if (!ok) upload_failed = true;
}

void tr69::handle_reboot(const soap_envelope& request) {
  send_answer(request.GetCwmpId(), str("<cwmp:RebootResponse></cwmp:RebootResponse>"));
  reboot_pending = true;
  add_inform_event(20);
  add_inform_event(1);
  write_setting(sid::tr69_events, events_text);
  if (settings* s = store()) s->RequestStoreToFlash(true);
  reboot_timer.start("tr69/tr69.cpp", __LINE__, "void tr69::handle_reboot(const soap_envelope&)", 10000,
                     &tr69::reboot_callback, 0, this, nullptr);
}

void tr69::reboot_callback(void* self, void*) {
  auto* t = static_cast<tr69*>(self);
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "ACS requested reboot but did not end session. Rebooting NOW.");
  t->host_.reboot(false);
}

void tr69::handle_factory_reset(const soap_envelope& request) {
  log_printf(LOG_DEBUG0, LOG_MOD_TR69, "ACS requested a factory reset");
  send_answer(request.GetCwmpId(), str("<cwmp:FactoryResetResponse></cwmp:FactoryResetResponse>"));
  factory_reset_pending = true;
}
