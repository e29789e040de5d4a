// The phone root object: members, construction, start-up and the small
// accessors.

#include "phone/phone.h"
#include "phone/web_links.h"

#include "Common/eventloop/tplsocket.h"
#include "Common/ipv4_monitor/ipv4_monitor.h"
#include "contacts/contact_id.h"
#include "contacts/contact_manager.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/lpcp.h"
#include "core/message.h"
#include "device/display_device.h"
#include "phone/lpcp_send.h"
#include "device/media_interface.h"
#include "settings/adapters.h"
#include "settings/old_settings.h"
#include "settings/setting_ids.h"
#include "settings/stored_files.h"
#include "tls/certificates.h"
#include "tls/tls_socket.h"

phone* the_phone = nullptr;
str uboot_version_cseq;

namespace {

constexpr int kLpcpSocketBuffer = 65534;

// A seconds setting for a callback timer, limited to 14 days (as unsigned,
// so negative values count as too long).
unsigned limited_secs(const str& value) {
  return timeout_limit_secs(static_cast<unsigned>(value.to_int(0)));
}


}  // namespace

Presence::links phone::presence_links() {
  Presence::links l;
  // Presence requests start nothing yet: they are collected and dropped.
  l.on_request = [](unsigned, const list<str>&) {};
  l.on_agent_state = [this](const str& state) { sip.set_agent_state_csta(state); };
  l.ocs_state = [this](int identity_number) { return gui.identities_component().ocs_identity_state(identity_number); };
  l.canonical_uri = contact_canonical_uri;
  // A presence entry's directory contact (ContactId text form) is deleted
  // by the manager that owns it.
  l.contact_remover = [this](const str& contact) {
    const ContactId id(contact);
    if (id.IsValid()) contacts.GetManager(id.GetManagerId()).DeleteContact(id);
  };
  return l;
}

phone::phone(TplSocket* socket, const route_watch* route_changes)
    : lpcp(socket), routes(route_changes), ntp(&dns) {
  SetMaxAllowedConferenceMembers();
  set.set_host(&settings_glue);
  watch_settings(*this);
  cseq = 1;
  start_time = TickTime::now();
  phone_set_start_time(clock_now_ms());
  vendor_text = "QELT";
  link_web_clients(*this);
  ntp.set_time_handler(&phone::network_time_set, this);
}

void phone::network_time_set(uint32_t secs_since_1900, void* self) {
  phone& ph = *static_cast<phone*>(self);
  ph.set.set_system_time(secs_since_1900);
  ph.event_monitor.Notify(EventMonitor::TimeSynchronised, 0, str());
}

phone::~phone() {
  // The web client goes before the GUI, which was built before it: from
  // here on the GUI's fetches fetch nothing.
  fetches = url_fetcher();
  // The members that the handlers reach go before the store does.
  set.set_host(nullptr);
  set.clear_change_handlers();
  ipv4_conflict_stop_defending();
  dns.close_sockets();
  tls::InstallUnlinkedSocketFactory();
  if (lpcp != nullptr) {
    lpcp->disconnect(false);
    lpcp->deleteLater();
    lpcp = nullptr;
  }
}

int phone::send_lpcp(const str& message, int, int) {
  if (lpcp == nullptr) return kTplNone;
  if (lpcp->state() != kTplConnected) return lpcp->state();
  // Whoever built the text, it must be one whole message: a value that
  // carried an empty line would otherwise start a request of its own.
  str first;
  if (!cut_first_message(first, message, true, length_header::content_length_or_l) ||
      skip_whitespace(message) + first.length() != message.length()) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "LPCP: refused to send a text that is not one message\n");
    return 0;
  }
  return lpcp->queue(message);
}

int phone::send_whole_lpcp(const str& message) {
  if (lpcp == nullptr) return kTplNone;
  if (lpcp->state() != kTplConnected) return lpcp->state();
  return lpcp->queue(message);
}

int phone::send_withdrawable(const str& message) {
  if (lpcp == nullptr || lpcp->state() != kTplConnected) return -1;
  const int place = lpcp->unsentLength();
  if (lpcp->queue(message) != 1) return -1;
  return place;
}

bool phone::withdraw(int place, const str& message) { return lpcp != nullptr && lpcp->unqueue(place, message); }

int phone::next_cseq() { return cseq++; }

int phone::connection_id() const {
  if (lpcp == nullptr || lpcp->state() != kTplConnected) return -1;
  return lpcp->id();
}

void phone::setup_tunnel(const str& transport, const str& name, const str& port) {
  log_printf(LOG_INFO, LOG_MOD_PHN, "Setup port %s on %s:%s\n", name.c_str(), transport.c_str(), port.c_str());
  lpcp_writer w(str("TUNNEL ") + transport + " SETUP");
  w.header("Name", name);
  w.header("Port", port);
  w.header("CSeq", next_cseq_text());
  send_message(this, w);
}

void phone::send_tunnel_close(void* ph, const str& name) {
  phone* self = static_cast<phone*>(ph);
  lpcp_writer w("TUNNEL TCP CLOSE");
  w.header("Name", name);
  w.header("Content-Length", 0);
  w.header("CSeq", self->next_cseq_text());
  send_message(self, w);
}

str phone::signaling_tos() { return !lldp_dscp.empty() ? lldp_dscp : set.get_value(sid::signaling_tos); }

str phone::codec_tos() { return !lldp_dscp.empty() ? lldp_dscp : set.get_value(sid::codec_tos); }

void phone::set_lldp_dscp(const str& dscp) {
  log_printf(LOG_INFO, LOG_MOD_PHN, "LLDP: Update Dscp value '%s' -> '%s'\n", lldp_dscp.c_str(), dscp.c_str());
  if (lldp_dscp == dscp) return;
  lldp_dscp = dscp;
  sip.update_dscp();
}

void phone::SetMaxAllowedConferenceMembers() {
  max_conference = 2;
  log_printf(LOG_DEBUG2, LOG_MOD_PHN,
             "SetMaxAllowedConferenceMembers: %u conference members are allowed for this phone\n", max_conference);
}

str phone::mac_address_text() {
  str mac = set.get_value(sid::mac);
  if (mac.empty()) return str();
  str out;
  for (int i = 0; i < 12; i += 2) {
    if (i > 0) out.append(':');
    out.append(mac.substr(i, 2));
  }
  return out;
}

void phone::init() {
  busy_scope scope(busy);
  if (lpcp != nullptr) {
    lpcp->setSendBuffer(kLpcpSocketBuffer);
    lpcp->setReceiveBuffer(kLpcpSocketBuffer);
  }
  // Names are resolved through lid: its tunnel "DNS" carries the queries
  // and brings the answers (sip_interface hands them to the resolver). The
  // tunnel is set up before anything can ask for a name.
  setup_tunnel("UDP", "DNS", "0");
  dns.set_sender(&sip.dns_tunnel);
  set.reset_to_defaults(str());
  remove_stale_settings_temp_files();
  read_old_settings(set, "/qeltconfig/raw_settings", true);
  read_stored_settings_file(set, "/qeltconfig/config.xml", 1);
  int level = set.get_value(sid::log_level).to_int(0);
  log_set_level(level);
  media.SetLogLevel(level);
  read_stored_settings_file(set, "/tmp/network.xml", 1);
  read_stored_settings_file(set, "/qeltconfig/replacement_plan.xml", 1);
  read_stored_settings_file(set, "/qeltconfig/fkeys.xml", 1);
  read_stored_settings_file(set, "/qeltconfig/firmware.xml", 1);
  read_stored_settings_file(set, "/qeltconfig/debug.xml", 1);
  str extra = file_read("/qeltconfig/extra.xml");
  if (!extra.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_PHN, "Found extra settings!\n");
    set.read_xml_text(extra, 0);
    file_remove("/qeltconfig/extra.xml");
  }
  set.migrate_key_names();

  str value = set.get_value(sid::syslog_server);
  if (!value.empty()) syslog.setServer(value, set.address_mode);
  update_confirmation_pending = false;
  failed_update = set.get_value(sid::swupd_failed) == "true" ? 1 : 0;
  apply_dns_servers();
  int dns_secs = 0;
  if (!get_dns_cache_clear_timeout(set, dns_secs)) dns_secs = 0;
  dns.update_cache_clear_timer(static_cast<unsigned>(dns_secs));

  // The switch VLANs, before the MAC table is first rebuilt.
  setup_vlan();

  if (!(value = set.get_value(sid::eth_net)).empty()) send_ethernet_speed("0", value);
  if (!(value = set.get_value(sid::eth_pc)).empty()) send_ethernet_speed("1", value);
  if (parse_bool(set.get_value(sid::watchdog), false)) {
    keepalive_timer.stop();
    TIMEOUT_START(keepalive_timer, 60000, watchdog_keepalive, 0, nullptr, nullptr);
  }
  TIMEOUT_START(daily_timer, 86400000, daily_proc, 0, nullptr, nullptr);
  display.reset(create_display_device(*this));
  reset_mac_table(nullptr, nullptr);
  gui.keys_component().message_led_conditions = &phone_state_conditions;
  gui.init();
  sip.init();
  gui.MbAddVar("broadsoft_acd_states", "$", gui_object::acd_states_function, str(), true);
  unsigned garbage_secs = limited_secs(set.get_value(sid::garbage_timeout));
  TIMEOUT_START(garbage_timer, static_cast<int>(garbage_secs * 1000), Garbage, 0, nullptr, nullptr);

  str ip = set.get_value(sid::ip_adr);
  if (!ip.empty() && ip.count_char(':') <= 1) {
    if (file_size("/tmp/ipv4_conflict_mode.bin") >= 1) {
      file_remove("/tmp/ipv4_conflict_mode.bin");
      ipv4_conflict_set_seen();
      log_printf(LOG_WARN, LOG_MOD_PHN, "IPv4 Defending: skipped, conflict mode\n");
    } else {
      str mode = set.get_value(sid::ipv4_conflict_detection);
      log_printf(LOG_DEBUG2, LOG_MOD_PHN, "IPv4: check Defending: ip %s, mode %s", ip.c_str(), mode.c_str());
      if (mode.empty() || mode == "detect_only" || mode == "defend_only" || mode == "detect_defend") {
        lpcp_writer w("PHONE IPV4MON STOP");
        w.header("CSeq", next_cseq_text());
        send_message(this, w);
        ipv4_conflict_start_defending(ip, mode == "detect_only");
      }
    }
  }

  setup_tunnel("UDP", "NTP", "0");
  setup_tunnel("TCP", "TR69", "7547");
  setup_tunnel("TCP", "FLASH_MASTER_POLICY", "843");
  str snmp = set.get_value(sid::snmp_port);
  if (!snmp.empty() && snmp.to_int(0) > 0) setup_tunnel("UDP", "SNMP", snmp);

  uboot_version_cseq = next_cseq_text();
  {
    lpcp_writer w("GET_UBOOT_VERSION");
    w.header("CSeq", uboot_version_cseq);
    send_message(this, w);
  }
  str arp = set.get_value(sid::watch_arp_cache);
  if (!arp.empty() && arp.to_int(0) > 0)
    TIMEOUT_START(mac_table_timer, static_cast<int>(limited_secs(arp) * 1000), reset_mac_table, 0, nullptr, nullptr);
  {
    lpcp_writer w("PHONE INIT DONE");
    w.header("CSeq", next_cseq_text());
    send_message(this, w);
  }

  tls::LoadServerAuthenticationFlag(set);
  tls::LoadAuthorityCertificates();
  tls::LoadServerCertificates();
  tls::InstallSocketFactory(tls_links);
  if (parse_bool(set.get_value(sid::pnp_config), true) && gui.edit_component().is_valid_ip_address(ip) &&
      set.address_mode != 2 && set.get_value(sid::provisioning_order).contains("pnp")) {
    sip.start_pnp();
  } else {
    sip.pnp_pending = 0;
    gui.load_config();
  }
  emergency.set_numbers(set.get_value(sid::keyboard_lock_emergency));
  if (failed_update) TIMEOUT_START(failed_update_timer, 60000, reset_swupd_failed, 0, nullptr, nullptr);
  contacts.SetPriorities(set.get_value(sid::contact_source_priority),
                         set.get_bool(sid::prioritise_pbx_number_lookup, -1));
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "Phone init done\n");
}

void phone::setup_vlan() {
  str tagging = set.get_value(sid::vlan_port_tagging);
  if (!tagging.empty() && parse_bool(tagging, false)) {
    reset_vlan_table();
    str pc_id = set.get_value(sid::vlan_pc_id);
    if (!pc_id.empty())
      set_vlan_port_config(true, false, static_cast<unsigned>(pc_id.to_int(0)),
                           static_cast<unsigned>(set.get_value(sid::vlan_pc_priority).to_int(0)));
    str net_id = set.get_value(sid::vlan_net_id);
    if (!net_id.empty())
      set_vlan_port_config(false, true, static_cast<unsigned>(net_id.to_int(0)),
                           static_cast<unsigned>(set.get_value(sid::vlan_net_priority).to_int(0)));
    set_vlan_aware(true);
  } else {
    set_vlan_aware(false);
    reset_vlan_table();
  }
}

bool send_lpcp_request(const str& words, int setting_id) {
  if (words.empty() || the_phone == nullptr) return false;
  lpcp_writer w(words);
  w.header("CSeq", the_phone->next_cseq_text());
  if (setting_id >= 0 && setting_id < kScalarSettingCount) {
    str value = the_phone->set.get_value(setting_id);
    if (!value.empty()) w.header("Value", value);
  }
  return send_message(the_phone, w);
}

bool set_uboot_env(const str& name, const str& value) {
  if (name.empty() || value.empty() || the_phone == nullptr) return false;
  if (!lpcp_writer::value_is_safe(name) || !lpcp_writer::value_is_safe(value)) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "SET_UBOOT_ENV: refused unsafe value\n");
    return false;
  }
  lpcp_writer w("SET_UBOOT_ENV");
  w.header("CSeq", the_phone->next_cseq_text());
  w.header("Setting", name);
  w.header("Value", value);
  return send_message(the_phone, w);
}

void phone::apply_dns_servers() {
  list<str> servers;
  for (int id : {sid::dns_server1, sid::dns_server2}) {
    str server = set.get_value(id).trim();
    if (!server.empty()) servers.push_back(server);
  }
  dns.set_servers(servers);
}
