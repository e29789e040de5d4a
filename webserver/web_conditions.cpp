// Page conditions and the skip commands that hide page regions by them.

#include "contacts/ocip_client.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "tls/certificates.h"
#include "webclient/xcapclient.h"
#include "webserver/web_private.h"

namespace {

// Which closing command ends the current skip: false "skipoff", true
// "skipoffv". Kept from page to page; every new skip sets it.
bool skip_by_value = false;

// Build features and model tags of this firmware: always true.
const char* const kAlwaysTrue[] = {
    "PPPOE", "H323", "SIP_SILENT", "WITHOUT_JAPANESE", "WITHOUT_CYRILLIC", "LARGE_ADR_BOOK", "MULTINUMBER",
    "NO_GIGABIT", "NO_G729A", "IS_RODA", "NO_DYNAMIC_CODEC", "NOT_QELT552541", "NOT_QELT583", "NOT_QELT552",
    "NOT_QELT541", "NOT_QELT5XX", "QELT4XX", "PROVIDE_CORE", "WITHOUT_USB_AUDIO", "WITHOUT_HIGH_MIC_VOLUME",
    "BIG_DISPLAY", "NO_SOFTPHONE", "QELT456", "REAL456", "NOT_QELT432", "NOT_VPN", "NOT_WIFI", "NOT_QELT411",
    "NOT_QELT467", "NOT_QELT694", "NO_JOINED_CALL_SCREEN", "NOT_QELT695", "NOT_QELT619", "NOT_QELT6XX",
    "NO_VKEY_SCREEN", "NOT_KALDURE", "NOT_NTLM", "BRIA", "NOT_QELT_TW", "WITH_ETH_STAT_CTRL", "IS_NOT_TW",
    "NOT_QELTKW2", "NOT_QELTKW2XR"};

bool admin_mode_on(const webserver& ws) { return ws.setting_on(sid::admin_mode); }
bool user_admin_mode_on(const webserver& ws) { return ws.setting_on(sid::user_admin_mode); }

// "LINE_nn_INACTIVE" with a two-digit n from 01 to 12; -1 for any other tag.
int inactive_line_of(const str& tag) {
  if (tag.length() != 16 || !tag.starts_with(str("LINE_")) || !tag.ends_with(str("_INACTIVE"))) return -1;
  const str digits = tag.substr(5, 2);
  if (digits[0] < '0' || digits[0] > '9' || digits[1] < '0' || digits[1] > '9') return -1;
  int n = digits.to_int(0);
  return n >= 1 && n <= 12 ? n : -1;
}

}  // namespace

bool webserver::page_condition(const str& tag) {
  for (const char* t : kAlwaysTrue)
    if (tag == t) return true;
  settings& set = store();
  if (tag == "NOT_EKB") return device().expansion_module_type().empty() && device().expansion_module_count() < 1;
  if (tag == "WITHOUT_FLASH") return !setting_on(sid::with_flash);
  if (tag == "WITH_FLASH") return setting_on(sid::with_flash);
  if (tag == "SIPSTACK_ENABLED") return !links_.sip.is_stack_disabled();
  if (tag == "IN_ADMIN_MODE") return admin_mode_on(*this);
  if (tag == "NOT_IN_ADMIN_MODE") return !admin_mode_on(*this);
  if (tag == "IN_ENHANCED_USER_MODE") return user_admin_mode_on(*this) && !admin_mode_on(*this);
  if (tag == "IN_USER_MODE") return !user_admin_mode_on(*this) && !admin_mode_on(*this);
  if (tag == "NOT_IN_ENHANCED_USER_MODE") return !(user_admin_mode_on(*this) && !admin_mode_on(*this));
  if (tag == "USER_ADMIN_MODE_1_AND_ADMIN")
    return setting(sid::user_admin_mode).equals("1", 1, true) && admin_mode_on(*this);
  if (tag == "TLS_SERVER_AUTHENTICATION_ENABLED") return tls::server_authentication != 0;
  if (tag == "BRIA_NOW") return links_.xcap.IsActive();
  if (tag == "NO_BRIA_NOW") return !links_.xcap.IsActive();
  if (tag == "NO_REBOOT_DESIRED") return set.need_reboot_pending == 0;
  if (tag == "EVERYTHING_STORED")
    return (!set.tbook_changed && set.config_stored && set.fkeys_stored && set.replacement_plan_stored &&
            set.dialplan_stored) ||
           set.store_timer.armed() || setting_on(sid::disable_storing_changes);
  // The changes of a store that failed wait for its retry.
  if (tag == "NO_FAILED_STORE") return !set.store_failed() || setting_on(sid::disable_storing_changes);
  if (tag == "WITHOUT_ADVERTISEMENT") return !setting_on(sid::advertisement);
  if (tag == "LOGOUT_FROM_PAGE")
    return !web_password_set(setting(sid::http_pass)) || !web_password_set(setting(sid::admin_mode_password)) ||
           reauth_required != 0 || logged_out;
  if (tag == "PAGE_IS_PROTECTED")
    return setting_on(sid::ignore_security_warning) ||
           (web_password_set(setting(sid::http_pass)) && web_password_set(setting(sid::admin_mode_password)));
  if (tag == "NOT_OCIP") return !links_.ocip.is_configured();
  if (tag == "NOT_METASWITCH") {
    for (int n = 1; n <= kIdentityCount; ++n)
      if (array_setting(aid::user_server_type, n).equals("metaswitch", 10)) return false;
    return true;
  }
  int line = inactive_line_of(tag);
  if (line > 0) return !parse_bool(array_setting(aid::user_active, line), true);
  if (tag == "NO_DIALING") return !dialing_allowed();
  return false;
}

bool skip_command(webserver& ws, const web_command& c, str& skip) {
  if (c.keyword == "skipon") {
    const str tag = c.word(1);
    if (ws.page_condition(tag)) {
      skip_by_value = false;
      skip = tag;
    }
    return true;
  }
  if (c.keyword == "skiponv") {
    for (int i = 1;; ++i) {
      const str name = line_name(ws, c.word(i));
      if (name.empty()) break;
      if (setting_value_of(ws, name).empty()) {
        skip_by_value = true;
        skip = c.rest();
        break;
      }
    }
    return true;
  }
  return c.keyword == "skipoff" || c.keyword == "skipoffv";
}

bool skipping_command(const web_command& c, str& skip) {
  if (skip_by_value) {
    if (c.keyword == "skipoffv" && c.rest() == skip) skip = str();
  } else if (c.keyword == "skipoff" && c.word(1) == skip) {
    skip = str();
  }
  return true;
}
