// Registration metrics of one identity and their report texts.

#include "core/clock.h"
#include "settings/setting_ids.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/registrar.h"
#include "sip/sip_core.h"

namespace {

const str kContactPlaceholderText("{x-qelt-contact}");

int64_t now_us() { return clock_now_ms() * 1000; }

}  // namespace

void registration_metrics::start(const str& registrar_text, const str& contact_text) {
  started_us = now_us();
  registrar = registrar_text;
  SIP_LOG(9, "SIP: Registration Metrics start\n");
  if (contact.empty()) contact = contact_text;
}

str registration_metrics::finish(const sip_config& config, int status_code, int expires, const str& contact_text,
                                 const str& call_id) {
  if (started_us == 0) {
    SIP_LOG(5, "SIP: Registration Metrics failed\n");
    return str();
  }
  if (status_code < 200) return str();
  SIP_LOG(9, "SIP: Registration Metrics: %d, %s, %d, %d\n", status_code, contact_text.c_str(), expires, interval);
  if (contact.contains(kContactPlaceholderText, true)) {
    if (contact_text.empty())
      contact = contact.replace_all(kContactPlaceholderText,
                                    config.setting(sid::ip_adr) + ":" + config.setting(sid::sip_port));
    else
      contact = contact_text;
  } else if (!contact_text.empty()) {
    if (!contact.empty() && !contact.equals(contact_text)) contact_changed = 1;
    contact = contact_text;
  }
  const int64_t now = now_us();
  delay_ms = static_cast<int>((now - started_us + 500) / 1000);
  started_us = 0;
  status = status_code;
  if (status_code < 300) {
    delay_total += delay_ms;
    ++delay_count;
    ++successes;
  } else {
    ++failures;
    if (status_code == 408) ++timeouts;
    else if (status_code == 401 || status_code == 407) ++unauthorized;
  }
  str report;
  if (expires >= interval) {
    report = format_report(true, call_id);
  } else if (interval_start_us == 0) {
    interval_start_us = now;
  } else if ((now - interval_start_us + 500000) / 1000000 >= interval) {
    report = format_report(false, call_id);
  }
  if (!report.empty()) {
    contact_changed = 0;
    first = 0;
    delay_total = 0;
    delay_count = 0;
    successes = 0;
    failures = 0;
    timeouts = 0;
    unauthorized = 0;
    interval_start_us = now;
  }
  return report;
}

str registration_metrics::format_report(bool per_registration, const str& call_id) const {
  str out = str::format("x-RegData: RPN=%s", registrar.c_str());
  if (!contact.empty()) out += str::format(" RCN=%s", contact.c_str());
  if (contact_changed) out += " RCC";
  out += "\r\n";
  if (per_registration) {
    out += "x-RegMetrics:";
    if (first) out += " FRG";
    out += str::format(" RRD=%d RRS=%d\r\n", delay_ms, status);
  } else {
    const int mean = delay_count < 1 ? 0 : (delay_total + delay_count / 2) / delay_count;
    out += str::format("x-RegIntMetrics: RMD=%d RSC=%d", mean, successes);
    if (rsr > 0) out += str::format(" RSR=%d", rsr);
    if (failures > 0) out += str::format(" RFC=%d", failures);
    if (timeouts > 0) out += str::format(" RFT=%d", timeouts);
    if (unauthorized > 0) out += str::format(" RFU=%d", unauthorized);
    out += str::format(" RDU=%d\r\n", rdu);
  }
  out += str::format("x-UserAgent:%s\r\n", get_user_agent().c_str());
  if (!call_id.empty()) out += str::format("CallID:%s\r\n", call_id.c_str());
  return out;
}
