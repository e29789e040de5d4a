// Upkeep forms of the administration pages: firmware update, SIP trace
// and packet capture, reboot and reset, registration and log-off, storing
// settings, the test ringer, the security advice, the log, debug files,
// confirmations, logging out of and into the web interface, and the
// actions of the idle-screen keys.

#include <cstdio>

#include "core/log.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "webserver/web_forms.h"
#include "webserver/web_private.h"

namespace {

constexpr int kPcapConnected = kTplConnected;

void start_capture(webserver& ws) {
  if (ws.pcap_socket.state() == kPcapConnected) {
    WEB_LOG(LOG_NOTICE, "WEB: restart pcap trace\n");
  } else {
    TplAddress local(TplAddress::kPacket);
    local.setTransport(TplAddress::kRaw);
    local.setIp(str("eth0"));
    if (!ws.pcap_socket.listen(local)) WEB_LOG(LOG_FATAL, "WEB: Could not start pcap trace\n");
    else WEB_LOG(LOG_NOTICE, "WEB: start pcap trace\n");
  }
  ws.capture.clear();
}

void stop_capture(webserver& ws) {
  if (ws.pcap_socket.state() != kPcapConnected) return;
  ws.pcap_socket.disconnect(false);
  WEB_LOG(LOG_DEBUG2, "WEB: stop pcap trace\n");
}

void start_logon_wizard(webserver& ws) { ws.screen().start_logon_wizard(); }

void play_ringer(form_call& f) {
  f.ws.apply_settings_form(f.fields);
  str bare, query;
  if (!f.page.split_at(str("?"), bare, query) || query.empty()) {
    f.ws.calls().play_web_ringer(f.number("PLAY_RINGER"), false);
    return f.serve(str("index.htm"));
  }
  query = query.field(0, '?');
  str before, after;
  query.split_at(str("="), before, after);
  const int n = form_decimal(after);
  f.ws.calls().play_web_ringer(n, true);
  f.serve("line_login.htm?l=" + str(n, 0) + f.ws.hidden_tag_suffix());
}

void write_key_actions(form_call& f) {
  static const struct {
    const char* field;
    int id;
    bool keyevent;
  } kKeys[] = {{"f1_softkey", sid::gui_fkey1, false},        {"f2_softkey", sid::gui_fkey2, false},
               {"f3_softkey", sid::gui_fkey3, false},        {"f4_softkey", sid::gui_fkey4, false},
               {"okkey", sid::idle_ok_key_action, true},     {"cancelkey", sid::idle_cancel_key_action, true},
               {"upkey", sid::idle_up_key_action, true},     {"downkey", sid::idle_down_key_action, true},
               {"leftkey", sid::idle_left_key_action, true}, {"rightkey", sid::idle_right_key_action, true}};
  for (const auto& k : kKeys) {
    const str value = f.field(k.field);
    if (value.empty() || value.equals("DoNtChAnGeThIsSeTtInG", 21, true)) continue;
    f.ws.store().set_value(k.id, k.keyevent ? "keyevent " + value : value);
  }
}

}  // namespace

void ask_confirm(webserver& ws, const str& question, const char* no_field, const str& yes_field) {
  ws.confirm_question = question;
  ws.confirm_no_label = get_web_text(639);
  ws.confirm_yes_label = get_web_text(638);
  ws.confirm_no_name = str(no_field);
  ws.confirm_yes_name = yes_field;
}

bool maintenance_trace_rows(form_call& f) {
  if (f.set("swload")) {
    const str firmware = f.field("firmware");
    f.ws.device().set_firmware_update_uri(firmware);
    if (!firmware.empty()) f.ws.store().set_value(sid::update_host_f, str(), true);
    f.ws.device().software_update();
  } else if (f.set("cfm_no")) {
  } else if (f.set("cleartrace")) {
    f.ws.links().sip.clear_sip_trace();
  } else if (f.set("start_pcap")) {
    start_capture(f.ws);
    f.serve(str("pcap.htm"));
    return true;
  } else if (f.set("stop_pcap")) {
    stop_capture(f.ws);
    f.serve(str("pcap.htm"));
    return true;
  } else {
    return false;
  }
  f.serve(f.page);
  return true;
}

bool maintenance_rows(form_call& f) {
  settings& set = f.ws.store();
  sip_interface& sip = f.ws.links().sip;
  if (f.set("RESET") || f.set("REBOOT")) {
    const bool reset = f.set("RESET");
    // A factory reset gives the administrator's login and password back
    // their defaults: his alone.
    if (reset && f.ws.user_login()) {
      WEB_LOG(LOG_NOTICE, "WEB: the web user may not reset the phone\n");
      f.ws.send_admin_required(f.connection);
      return true;
    }
    f.redirect(str("reboot.htm"));
    sip.reboot_request(true, reset);
    return true;
  }
  if (f.set("REREGISTER")) {
    f.ws.apply_settings_form(f.fields);
    const int n = f.number("REREGISTER");
    if (n >= 1 && n <= kIdentityCount) sip.register_identities(str(n - 1, 0), true, false);
  }
  if (f.set("LOGOFFALL")) {
    sip.unregister_all(true, false);
    f.redirect(str("info.htm"));
    start_logon_wizard(f.ws);
    return true;
  }
  if (f.set("LOGOFFLINE")) {
    const int n = f.number("LOGOFFLINE");
    if (n >= 1 && n <= kIdentityCount) sip.unregister_identity(n - 1, true, 0);
    web_identities& identities = f.ws.identities();
    if (!identities.any_identity_usable()) start_logon_wizard(f.ws);
    else if (n == set.get_value(sid::active_line).to_int(0)) identities.switch_identity(-1);
    f.redirect(str("info.htm"));
    return true;
  }
  if (f.set("SETTINGS")) {
    webserver::security_warning_pending = false;
    f.ws.apply_settings_form(f.fields);
    f.store_changes();
  } else if (f.set("STORE_SETTINGS")) {
    webserver::security_warning_pending = false;
    f.store_changes();
  } else if (f.set("SHOW_CHANGED_SETTINGS")) {
    webserver::security_warning_pending = false;
    f.redirect(str("changed_settings.htm"));
    return true;
  }
  if (f.set("PLAY_RINGER")) {
    play_ringer(f);
    return true;
  }
  if (f.set("CONFIRM_IGNORE")) {
    WEB_LOG(LOG_ALERT, "Ignoring security advice until reboot!\n");
    webserver::security_warning_pending = false;
    f.serve(str("index.htm"));
    return true;
  }
  if (f.set("CONFIRM_IGNORE_AND_SAVE")) {
    WEB_LOG(LOG_ALERT, "Ignoring security advice forever!\n");
    set.set_value(sid::ignore_security_warning, str("on"));
    webserver::security_warning_pending = false;
    f.serve(str("index.htm"));
    return true;
  }
  return false;
}

bool maintenance_late_rows(form_call& f) {
  if (f.set("clearlog")) {
    log_clear();
    f.serve(f.page);
    return true;
  }
  if (f.set("logging")) {
    str level, text;
    f.field("logging").split_at(str(","), level, text);
    const int n = form_decimal(level);
    if (n >= 0 && n <= log_get_level(0)) log_printf(n, 0, "%s\n", text.c_str());
  }
  const bool debug = f.set("REMOVE_DEBUG");
  if (debug) {
    WEB_LOG(LOG_INFO, "Remove debug log file from flash!\n");
    remove("debug.log");
  } else if (f.set("REMOVE_CORE")) {
    WEB_LOG(LOG_INFO, "Remove core file from flash!\n");
  }
  if (!debug && !f.set("REMOVE_CORE")) {
    webserver& ws = f.ws;
    if (f.set("CONFIRM_DEL_TBOOK")) ask_confirm(ws, get_web_text(641), "DEL_TBOOK_NO", str("DEL_TBOOK"));
    else if (f.set("CONFIRM_REBOOT")) ask_confirm(ws, get_web_text(643), "REBOOT_NO", str("REBOOT"));
    else if (f.set("CONFIRM_RESET")) ask_confirm(ws, get_web_text(642), "RESET_NO", str("RESET"));
    else if (f.set("CONFIRM_LOGOFFALL"))
      ask_confirm(ws, get_web_text(719), "LOGOFFALL_NO", "LOGOFFALL:" + str(f.number("CONFIRM_LOGOFFALL"), 0));
    if (f.set("CONFIRM_DEL_TBOOK") || f.set("CONFIRM_REBOOT") || f.set("CONFIRM_RESET") ||
        f.set("CONFIRM_LOGOFFALL")) {
      f.redirect(str("confirm.htm"));
      return true;
    }
    if (f.set("PAGE_LOGOUT")) {
      WEB_LOG(LOG_INFO, "Logout user from web interface!\n");
      f.redirect(str("logged_out.htm"));
      ws.reauth_required = 1;
      webserver::logged_out = true;
      return true;
    }
    if (f.set("PAGE_LOGIN")) {
      WEB_LOG(LOG_INFO, "Login user from web interface!\n");
      f.redirect(str("index.htm"));
      ws.reauth_required = 1;
      return true;
    }
  }
  static const struct {
    const char* field;
    const char* page;
  } kRefusals[] = {{"DEL_TBOOK_NO", "adr.htm"},
                   {"REBOOT_NO", "index.htm"},
                   {"RESET_NO", "advanced_update.htm"},
                   {"LOGOFFALL_NO", "info.htm"}};
  for (const auto& r : kRefusals) {
    if (f.set(r.field)) {
      f.redirect(str(r.page));
      return true;
    }
  }
  write_key_actions(f);
  return false;
}
