// Plug-and-play provisioning: one SUBSCRIBE for "ua-profile" to the SIP
// multicast group, and the NOTIFY that names the settings URL.

#include "core/random.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/base/sip_config.h"
#include "sip/base/sip_tools.h"
#include "sip/call_events.h"
#include "sip/message/url.h"
#include "sip/sip.h"
#include "sip/sip_core.h"

namespace {

const str kPnpGroup("224.0.1.75");
constexpr int kPnpPort = 5060;
constexpr int kPnpWaitMs = 5000;

// A non-negative random number in decimal.
str random_number() {
  str b = random_bytes(4);
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[i]);
  return str(v & 0x7fffffffu, 0);
}

}  // namespace

str sip::make_pnp_subscribe() {
  const str ip = sip_setting(sid::ip_adr);
  const str address = ip + ":" + sip_setting(sid::sip_port);
  str domain = sip_setting(sid::dns_domain);
  if (domain.empty()) domain = str("localhost");
  const str aor = sip_setting(sid::mac) + "@" + domain;
  pnp_call_id = random_number() + "@" + ip;
  str t;
  t += str("SUBSCRIBE sip:MAC%3a") + aor + " SIP/2.0\r\n";
  t += str("Via: SIP/2.0/UDP ") + address + ";rport\r\n";
  t += str("From: <sip:MAC%3a") + aor + ">;tag=" + random_number() + "\r\n";
  t += str("To: <sip:MAC%3a") + aor + ">\r\n";
  t += str("Call-ID: ") + pnp_call_id + "\r\n";
  t += "CSeq: 1 SUBSCRIBE\r\n";
  t += "Event: ua-profile;profile-type=\"device\";vendor=\"qelt\";model=\"qelt456\";version=\"5.2.6.14.3\"\r\n";
  t += "Expires: 0\r\n";
  t += "Accept: application/url\r\n";
  t += str("Contact: <sip:") + address + ">\r\n";
  t += str("User-Agent: ") + get_user_agent() + "\r\n";
  t += "Content-Length: 0\r\n\r\n";
  return t;
}

void sip::send_pnp_subscribe() {
  const str text = make_pnp_subscribe();
  trace.record(text, str("udp:") + kPnpGroup + ":" + str(kPnpPort, 0), 0);
  timeout::start(pnp_timer, "sip/pnp", 51, "void sip_interface::send_subscribe_pnp()", kPnpWaitMs, pnp_timeout, 0, this,
                 nullptr);
  if (send_callback != nullptr) send_callback(send_context, nullptr, text, str("udp"), kPnpGroup, kPnpPort);
}

void sip::pnp_timeout(void* self, void*) {
  sip* s = static_cast<sip*>(self);
  s->pnp_pending = 0;
  s->pnp_call_id = str();
  s->events().raise(&call_events::load_config);
}

bool sip::accept_pnp_notify(const sip_message& notify) {
  // Only the answer to our own pending SUBSCRIBE may set the settings URL:
  // same Call-ID, addressed to this phone.
  if (!pnp_pending || !pnp_timer.armed() || pnp_call_id.empty()) return false;
  if (!notify.call_id.equals(pnp_call_id, true)) return false;
  url target_uri(notify.request_uri);
  target_uri.update();
  if (!(target_uri.host == sip_setting(sid::ip_adr))) return false;
  const str target = notify.body.trim();
  if (target.empty() || target.find_first_of("\r\n") >= 0) return false;
  pnp_timer.stop();
  pnp_pending = 0;
  pnp_call_id = str();
  if (settings* store = config().store()) store->set_value(sid::pnp_server, target);
  events().raise(&call_events::load_config);
  return true;
}
