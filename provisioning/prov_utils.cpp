// The firmware update service of a unified-communications installation.

#include "provisioning/prov_utils.h"

#include "core/log.h"
#include "provisioning/provisioning.h"
#include "provisioning/provisioning_host.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "webclient/webclient.h"
#include "xml/xml_tree.h"

namespace {

// The host label the service answers under, in front of the DNS domain.
const char kServiceLabel[] = "ucupdates-r2";
const char kServicePath[] = "/RequestHandler/ucdevice.upx";
const char kFirmwareVersion[] = "5.2.6.14.3";
const char kRequestTemplate[] =
    "<Request><DeviceType>3PIP</DeviceType><MacAddress>%s</MacAddress><SerialNumber>NA</SerialNumber><IP>%s</IP>"
    "<UserID>%s</UserID><NumOfFiles>1</NumOfFiles><LocaleID>%s</LocaleID><Vendor>Qelt</Vendor><Model>%s</Model>"
    "<Revision>AB</Revision><CurrentTime>2011-10-14T08:07:30</CurrentTime><CurrentModule><FileName>cpe.nbt"
    "</FileName><FileVersion><Major>%s</Major><Minor>%s</Minor><Build>%s</Build><QFE>%s</QFE><TimeStamp>"
    "2009-12-10T11:31:30</TimeStamp></FileVersion></CurrentModule></Request>";

// Text up to the first ".", and the rest after it.
void split_dot(const str& text, str& head, str& rest) {
  // text and rest are the same object in the call that splits off the minor number, so head must
  // take the text before rest is emptied.
  if (!text.split_at(str("."), head, rest)) {
    head = text;
    rest = str();
  }
}

}  // namespace

// Builds the body from the MAC and IP settings, the user id and the fixed firmware version. In
// user_id the ampersand is escaped before the less-than sign, because the other order would escape
// the ampersand that the second replacement inserts.
str update_available_request_text(const provisioning_host& h, const str& user_id) {
  str mac = host_setting(h, sid::mac);
  str mac_text;
  // Takes the MAC as six pairs at offsets 0 to 10 and puts a dash after each, so 0011223344FF
  // gives 00-11-22-33-44-FF- and the cut after the loop removes the last dash.
  for (int at = 0; at <= 10; at += 2) {
    mac_text += mac.substr(at, 2);
    mac_text += "-";
  }
  mac_text = mac_text.left(mac_text.length() - 1);
  str major, rest, minor, build, qfe;
  // Only three dots are split, so the last field keeps what remains: 5.2.6.14.3 gives major 5,
  // minor 2, build 6 and qfe 14.3.
  split_dot(str(kFirmwareVersion), major, rest);
  split_dot(rest, minor, rest);
  split_dot(rest, build, qfe);
  // The user id comes from outside: it must not open elements.
  str id = user_id.replace_all(str("&"), str("&amp;")).replace_all(str("<"), str("&lt;"));
  // The nine arguments must stay in the order of the placeholders in kRequestTemplate, since
  // nothing but position ties them together.
  return str::format(kRequestTemplate, mac_text.c_str(), host_setting(h, sid::ip_adr).c_str(), id.c_str(), "ENU",
                     "qelt456", major.c_str(), minor.c_str(), build.c_str(), qfe.c_str());
}

namespace ProvUtils {

// Sends an internal request without user id or credentials. The return value tells only whether a
// request went out; the answer arrives later through the callback.
int UcLookUpFirmwareUpdateViaDNS(provisioning_host& h, webclient* client, bool show_result) {
  str domain = host_setting(h, sid::dns_domain);
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "ProvUtils::UcLookUpFirmwareUpdateViaDNS: domain: >%s<\n", domain.c_str());
  // Without a domain there is no host name to put behind the service label.
  if (domain.empty()) return 0;
  str url = str("https://") + kServiceLabel + "." + domain + kServicePath;
  return UcSendFirmwareUpdateAvailableRequest(h, client, url, str(), str(), str(), 1, 1, show_result ? 1 : 0);
}

int UcSendFirmwareUpdateAvailableRequest(provisioning_host& h, webclient* client, const str& url_text,
                                         const str& user_id, const str& user, const str& password, int internal,
                                         int do_not_check_gui_state, int show_result) {
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "ProvUtils::UcSendFirmwareUpdateAvailableRequest: enabled: %d; url: >%s<; id: >%s<\n",
             1, url_text.c_str(), user_id.c_str());
  // Only a phone registered locally asks; this returns before a body is built or the client is
  // touched.
  if (internal == 0) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN,
               "ProvUtils::UcSendFirmwareUpdateAvailableRequest: not registered locally, thus skipping update "
               "attempt!\n");
    return 0;
  }
  WebUri url(url_text, true, true);
  // Credentials are attached only to an HTTPS URL, so they are not sent over a plain connection.
  if (url.IsHttps() && !user.empty()) {
    url.SetUser(user);
    url.SetPassword(password);
  }
  str body = update_available_request_text(h, user_id);
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "ProvUtils::UcSendFirmwareUpdateAvailableRequest: request: >%s<\n", body.c_str());
  // Checked after the body is built and logged, so the log shows the request even when there is no
  // client to send it.
  if (client == nullptr) return 0;
  // The three flags travel with the request as its tag, such as 1:1:0, and the response handler
  // reads them back by position.
  str tag = str::format("%d:%d:%d", internal, do_not_check_gui_state, show_result);
  // The callback holds h by reference, so the host must still exist when the answer arrives.
  auto answered = [&h](const WebUri& uri, const str& answer_tag, int code, const str& answer) {
    UcFirmwareUpdateAvailableResponseReceived(h, uri, answer_tag, code, answer);
  };
  client->request(url, str("POST"), body, str("Accept: */*\r\n"), answered, tag, 30000, false, false, false, 0, 100);
  return 1;
}

// Turns an answer into a pending software update. Each check that fails returns before
// software_update_url is written, so a bad answer leaves an earlier pending URL as it was.
void UcFirmwareUpdateAvailableResponseReceived(provisioning_host& h, const WebUri&, const str& tag, int code,
                                               const str& body) {
  if (code != 200 || body.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "ProvUtils::UcFirmwareUpdateAvailableResponseReceived code: %d\n", code);
    return;
  }
  xml_tree tree(body, true);
  // -1 stands for a missing, empty or unreadable count, which keeps it apart from a real 0.
  int count = -1;
  auto files = tree.FindChild(str("NumOfFiles"));
  if (files.valid() && !files->GetText(false).empty()) {
    count = files->GetText(false).to_int(-1);
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "ProvUtils::UcFirmwareUpdateAvailableResponseReceived NumOfFiles >%d<\n",
               count);
  }
  // The field order must match the format string in UcSendFirmwareUpdateAvailableRequest; a field
  // that does not parse counts as false.
  bool internal = parse_bool(tag.field(0, ':'), false);
  bool do_not_check = parse_bool(tag.field(1, ':'), false);
  bool show_result = parse_bool(tag.field(2, ':'), false);
  // Only an explicit 0 is reported to the user, and only when the request asked for it; an answer
  // without a count ends silently.
  if (count < 1) {
    if (count == 0 && show_result)
      h.show_provisioning_message(str("check_sw_update"), str("firmware_update_not_available"), 3000, 0);
    return;
  }
  auto update = tree.FindChild(str("Update"));
  if (!update.valid()) return;
  auto base = update->FindChild(str(internal ? "BaseURL" : "ExternalBaseURL"));
  if (!base.valid() || base->GetText(false).empty()) return;
  str image = base->GetText(false) + "/CPE.nbt";
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "ProvUtils::UcFirmwareUpdateAvailableResponseReceived URL >%s<\n", image.c_str());
  // The base URL comes from the answer, so the joined image address is parsed and checked before
  // it is stored.
  WebUri url(image, true, true);
  if (!uri_is_usable(url)) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN,
               "ProvUtils::UcFirmwareUpdateAvailableResponseReceived: FW URL malformed (%s), thus no update!\n",
               image.c_str());
    return;
  }
  // lid fetches images over TFTP and HTTP only.
  if (!url.HasScheme(str("http")) && !url.HasScheme(str("tftp"))) {
    log_printf(LOG_WARN, LOG_MOD_PHN,
               "ProvUtils::UcFirmwareUpdateAvailableResponseReceived: qelt4XX phones aren't able to handle firmware "
               "updates other than via TFTP/HTTP (no TLS), thus no update!");
    return;
  }
  // Must be set before the scheduling call below, because the update steps work on this URL.
  h.provisioning().software_update_url = image;
  (void)do_not_check;
  schedule_software_update(h);
}

}  // namespace ProvUtils
