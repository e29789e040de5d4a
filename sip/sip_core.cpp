// Identifiers, tags, the product token, the common headers and the
// operations of the stack object as a whole.

#include "sip/sip_core.h"

#include "core/random.h"
#include "core/timeutil.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "sip/base/sip_config.h"
#include "sip/call_events.h"
#include "sip/sip.h"

const str kAllowHeader("Allow");
const str kAllowValue("INVITE, ACK, CANCEL, BYE, REFER, OPTIONS, NOTIFY, SUBSCRIBE, PRACK, MESSAGE, INFO, UPDATE");
const str kAllowEventsHeader("Allow-Events");
const str kAllowEventsValue("talk, hold, refer, call-info");
const str kOnBehalfOfHeader("p-session-on-behalf-of");
const str kRportParameter("rport");
const str kMohPrefix("moh-");
const str kSupportedHeader("Supported"), kSupportedShort("k");
const str kTransferPrefix("transfer:");

namespace {

const str kUserAgent("qelt456/5.2.6.14.3");
const str kAllowEventsShort("u");

const char kFullAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kTagAlphabet[] = "0123456789abcdefghijklmnopqrstuvxwyz";
const char kIntercomAlert[] = "http://intercom.invalid/auto-answer";

// count characters of the alphabet's first n, drawn without modulo bias.
str random_chars(int count, const char* alphabet, int n) {
  str out;
  if (count < 1) return out;
  const int limit = 256 - 256 % n;
  while (out.length() < count) {
    str bytes = random_bytes(count);
    for (int i = 0; i < bytes.length() && out.length() < count; ++i) {
      int b = static_cast<unsigned char>(bytes[i]);
      if (b < limit) out += alphabet[b % n];
    }
  }
  return out;
}

bool valid_identity(int identity) { return identity >= 0 && identity < 12; }

}  // namespace

// --- generators -----------------------------------------------------------------

str random_string(int count, bool hex_only) { return random_chars(count, kFullAlphabet, hex_only ? 16 : 36); }

str make_unique_id() { return time_hex_id() + "-" + random_string(12, false); }

str make_random_tag() { return random_chars(10, kTagAlphabet, 36); }

str make_branch() { return str(";branch=z9hG4bK-") + random_string(12, false); }

str get_user_agent() { return kUserAgent; }

void give_local_tag(from_to_spec& party, display_name_coding names) {
  if (!party.tag.empty()) return;
  party.tag = make_random_tag();
  party.normalize(names);
}

// --- common headers -----------------------------------------------------------

void add_supported_header(const sip_config& config, sip_message& msg) {
  if (msg.call_id.matches_at(kMohPrefix, 0, true)) return;
  const bool prack = config.setting_on(sid::send_prack);
  const bool timer = config.setting_on(sid::timer_support);
  bool moh = false;
  str extra;
  const bool own = valid_identity(msg.identity);
  if (own) {
    moh = !config.array_setting(aid::user_stream, msg.identity + 1).empty();
    extra = config.array_setting(aid::user_additional_supported_header, msg.identity + 1);
  }
  if (own && config.array_setting(aid::user_server_type, msg.identity + 1) == "ocs") {
    const str name("Supported");
    msg.add_header(name, str(), str("replaces"));
    msg.add_header(name, str(), str("from-change"));
    if (prack) msg.add_header(name, str(), str("100rel"));
    if (moh) msg.add_header(name, str(), str("x-moh-stream"));
    if (timer) msg.add_header(name, str(), str("timer"));
    if (!extra.empty()) msg.add_header(name, str(), extra);
    msg.add_header(name, str(), str("ms-safe-transfer"));
    return;
  }
  str value("replaces, from-change");
  if (prack) value = str("100rel, ") + value;
  if (moh) value += ", x-moh-stream";
  if (timer) value = str("timer, ") + value;
  if (!extra.empty()) value += str(", ") + extra;
  msg.set_header(kSupportedHeader, kSupportedShort, value);
}

void add_call_info_icon(const sip_config& config, sip_message& msg, int identity, call_queries& queries) {
  if (!valid_identity(identity)) return;
  // Tied to the phone book: the setting follows the identity's own photo.
  if (config.array_setting_on(aid::user_pic_tie_to_tbook, identity + 1) && config.store() != nullptr)
    config.store()->set_array_value(aid::user_pic, identity + 1, queries.identity_photo_uri(identity).ToString());
  str pic = config.array_setting(aid::user_pic, identity + 1);
  if (pic.empty()) return;
  msg.set_header(str("Call-Info"), str(), str("icon=\"") + pic + "\"");
}

void add_alert_info(const sip_config& config, sip_message& msg, const connection& leg) {
  str a = valid_identity(leg.identity) ? config.array_setting(aid::user_alert_info, leg.identity + 1) : str();
  if (!a.empty()) {
    str value = str("<") + a + ">";
    if (leg.intercom) value += ";info=alert-autoanswer;delay=0";
    msg.set_header(str("Alert-Info"), str(), value);
  } else if (leg.intercom) {
    msg.set_header(str("Alert-Info"), str(), str("<") + kIntercomAlert + ">;info=alert-autoanswer;delay=0");
  }
}

void add_allow_headers(sip_message& msg) {
  msg.set_header(kAllowHeader, str(), kAllowValue);
  msg.set_header(kAllowEventsHeader, kAllowEventsShort, kAllowEventsValue);
}

// --- the stack object ---------------------------------------------------------

void sip::set_send_callback(send_fn fn, void* context) {
  send_callback = fn;
  send_context = context;
}

void sip::set_keepalive_callback(keepalive_fn fn, void* context) {
  keepalive_callback = fn;
  keepalive_context = context;
}

connection* sip::find_connection_of_response(const sip_message& response) {
  for (connection& c : connections.legs) {
    if (!(c.sip_call_id == response.call_id)) continue;
    if (!c.local_party.tag.empty() && !(c.local_party.tag == response.to.tag)) continue;
    if (!c.remote_party.tag.empty() && !(c.remote_party.tag == response.from.tag)) continue;
    if (response.cseq_method == sip_names::INVITE && c.cancelled) continue;
    return &c;
  }
  return nullptr;
}

str sip::get_local_sip_address(bool with_port) {
  str address = sip_setting(sid::ip_adr);
  if (!with_port) return address;
  int port = sip_setting(sid::network_id_port).to_int(0);
  return address + ":" + str(port == 0 ? 5060 : port, 0);
}

int sip::get_session_timer() {
  int t = sip_setting(sid::session_timer).to_int(0);
  return t < 90 ? 90 : t;
}

int sip::get_outgoing_identity() {
  int v = sip_setting(sid::outgoing_identity).to_int(0);
  return v >= 1 && v <= 12 ? v - 1 : 0;
}

bool sip::offer_gruu_enabled() { return sip_setting_on(sid::offer_gruu); }

display_name_coding sip::name_coding() const {
  return sip_setting_on(sid::encode_display_name) ? display_name_coding::encoded : display_name_coding::quoted;
}

bool sip::offer_outbound_enabled() { return sip_setting_on(sid::offer_outbound); }

int sip::get_dirty_host_ttl() { return sip_setting(sid::dirty_host_ttl).to_int(0); }

namespace {

// "503 text": the code, 0 when the setting is empty.
int failover_code(const sip_config& config, int id) {
  str v = config.setting(id).trim();
  return v.empty() ? 0 : v.field(0, ' ').to_int(0);
}

str failover_rest(const sip_config& config, int id) {
  str v = config.setting(id).trim();
  int blank = v.find_first_of(" \t");
  return blank < 0 ? str() : v.substr(blank + 1).trim();
}

}  // namespace

int sip::get_failover_response_code() const { return failover_code(config(), sid::sip_failover_response); }
str sip::get_failover_response_rest() const { return failover_rest(config(), sid::sip_failover_response); }
int sip::get_failover_response_reg_code() const { return failover_code(config(), sid::sip_failover_response_reg); }
str sip::get_failover_response_reg_rest() const { return failover_rest(config(), sid::sip_failover_response_reg); }

void sip::register_callback(const ComposedId& key, std::function<void(var_set&)> fn) {
  callbacks[key] = CallbackHandler::CallbackObject(std::move(fn));
}
