#pragma once
// The phone root object: one exists while lid is connected. It owns the
// objects of every subsystem, so a new lid connection rebuilds the whole
// application state from the stored files.

#include "Common/dns/dns_resolver.h"
#include "Common/eventloop/syslog_client.h"
#include "Common/eventloop/timer.h"
#include "contacts/contact_manager_registry.h"
#include "contacts/mwi.h"
#include "contacts/ocip_client.h"
#include "core/lpcp_link.h"
#include "core/str.h"
#include "csta/call_control.h"
#include "csta/csta_monitor.h"
#include "csta/event_monitor.h"
#include "emergency/emergency_calls.h"
#include "fkeys/key_handler.h"
#include "fkeys/phone_state_conditions.h"
#include "fkeys/replacement_plan.h"
#include "gui/gui.h"
#include "models/presence.h"
#include "phone/call_control_phone_host.h"
#include "phone/phone_gui_host.h"
#include "phone/settings_wiring.h"
#include "phone/side_ports.h"
#include "phone/snmp_status.h"
#include "phone/tr69_hosts.h"
#include "phone/web_gui_view.h"
#include "phone/web_server_host.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "tr69/tr69.h"
#include "utils/ntp_client.h"
#include "utils/retry_schedules.h"
#include "webclient/tftpclient.h"
#include "webclient/web_dispatcher.h"
#include "webclient/webclient.h"
#include "webclient/xcapclient.h"
#include "webserver/webserver.h"

#include <memory>

#include "device/display_device.h"
#include "device/media_interface.h"
#include "phone/lower_hosts.h"
#include "tls/tls_session.h"

class TplSocket;
class route_watch;

class phone : public lpcp_link {
 public:
  // Takes ownership of the accepted LPCP connection. The SIP stack's
  // source addresses hold until `routes` sees a change (null: for a
  // second); the watch outlives the phone.
  explicit phone(TplSocket* lpcp, const route_watch* routes = nullptr);
  ~phone() override;
  phone(const phone&) = delete;
  phone& operator=(const phone&) = delete;

  // The start-up sequence; called once, right after construction.
  void init();

  // --- LPCP -----------------------------------------------------------------
  // Hands a complete message to the connection. Returns the socket's send
  // result, or its state when it is not connected (the message is dropped).
  int send_lpcp(const str& message, int = 0, int = 0);
  // The same for a message known to be whole (lpcp_writer::frames_itself),
  // without the second look.
  int send_whole_lpcp(const str& message);
  // The link to lid that the subsystems are handed.
  void send(const str& message) override { send_lpcp(message); }
  void send_whole(const str& message) override { send_whole_lpcp(message); }
  int send_withdrawable(const str& message) override;
  bool withdraw(int place, const str& message) override;
  // The current CSeq number; the counter moves on by one.
  int next_cseq() override;
  // The socket id of the connected LPCP socket; -1 when there is none.
  int connection_id() const override;
  // Appends received bytes and processes every complete message. True when
  // one of them was a reply carrying awaited_cseq (-1: none awaited).
  bool handle_lpcp(const str& received, int awaited_cseq);
  // "TUNNEL <transport> SETUP" with Name, Port and CSeq.
  void setup_tunnel(const str& transport, const str& name, const str& port);
  // "TUNNEL TCP CLOSE" for one tunnel (context: the phone).
  static void send_tunnel_close(void* ph, const str& name);

  // --- accessors ------------------------------------------------------------
  const str& vendor() const { return vendor_text; }
  str signaling_tos();
  str codec_tos();
  void set_lldp_dscp(const str& dscp);
  void SetMaxAllowedConferenceMembers();
  unsigned max_conference_members() const { return max_conference; }
  // The setting mac as six ":"-joined pairs; empty when it is empty.
  str mac_address_text();
  // What the presence model is handed: the agent state goes to the SIP
  // stack, the OCS states come from the GUI, contacts from the registry.
  Presence::links presence_links();
  // Object and buffer counts for the memory statistics page.
  str statistics() const;

  // --- watchdog, reports, reboot --------------------------------------------
  static void watchdog_keepalive(void*, void*);
  static void WatchdogPause(int seconds);
  static void daily_proc(void*, void*);
  static void Garbage(void*, void*);
  void send_clock_offset();
  void send_state(int state, const str& method);
  void send_ethernet_speed(const str& phy, const str& speed);
  void send_syslog(const str& host, const str& text);
  bool ready_for_reboot();
  void reboot(int delay_ms, bool reset = false);
  static void reboot_proc(void*, void*);
  static void reset_and_reboot(void*, void*);
  static void reset_swupd_failed(void*, void*);
  void check_firmware_update(const str& user_agent, const str& server);

  // --- Ethernet switch ------------------------------------------------------
  void switch_mac_entries(str mac, str params);
  static void reset_mac_table(void*, void*);
  // The NTP client's answer: the clock is set and the event monitor told.
  static void network_time_set(uint32_t secs_since_1900, void* ph);
  void set_vlan_aware(bool on);
  void reset_vlan_table();
  void add_vlan_entry(unsigned vid, unsigned p1, unsigned p2);
  void set_vlan_port_config(bool pc_port, bool net_port, unsigned vid, unsigned priority);
  void show_vlan_tables();
  // The VLAN table and port set-up from the VLAN settings.
  void setup_vlan();
  // The resolver asks the servers of dns_server1 and dns_server2.
  void apply_dns_servers();

  // --- members, in order of construction ------------------------------------
  TplSocket* lpcp = nullptr;         // owned
  const route_watch* routes = nullptr;  // not owned
  // Made by init; declared first so that it goes after every other member.
  std::unique_ptr<DisplayDevice> display;
  settings set;
  // The media requests go over this phone's link while it lives.
  MediaLpcp11 media{*this, set};
  // Before the subsystems that resolve names through it, after them gone.
  dns_resolver dns;
  int& address_mode = set.address_mode;  // 1 IPv4, 2 IPv6
  // Installed on set by the constructor, removed by the destructor.
  phone_settings_host settings_glue{*this};
  // The fetches of the parts that fetch go through this phone's web client
  // (made below; nothing is fetched before it is).
  url_fetcher fetches{url_fetches(web_client)};
  // Provisioning's state; its host is the GUI.
  provisioning_data provisioning{fetches};
  // What the GUI asks of the phone; the GUI is handed the members below it.
  phone_gui_host gui_glue{*this};
  // The GUI's named timers; the GUI stops them when it goes.
  TimerManager gui_timers;
  // The SIP stack's call events; the GUI's parts subscribe at their
  // construction, the stack raises them.
  call_event_list sip_call_events;
  gui_object gui{gui_services{gui_settings_view{&set}, gui_glue, *this, gui_timers, media, sip, emergency, presence,
                              mwi, contacts, dns, ntp, event_monitor, call_control, key_handler, replacement_plan,
                              sip_call_events, provisioning, xcap, web_services, &web_client, &tftp, fetches}};
  // The TLS sessions read this store and alert through the GUI.
  tls::engine_links tls_links{&set, unknown_certificate_alert(gui)};
  ReplacementPlan replacement_plan;
  // The web server is handed the phone's objects (some made after it).
  phone_web_host web_glue{*this};
  phone_web_gui web_gui{gui};
  webserver web{web_server_links(*this)};
  webclient web_client;
  XcapClient xcap;
  tftpclient tftp;
  TickTime start_time;
  phone_ocip_prompts ocip_prompts{gui};
  ocip_client ocip{*this, set, dns, ocip_prompts};
  Presence presence{presence_links()};
  ContactManagerRegistry contacts{set, dns, ocip};
  // What the TR-069 client and its parameter map reach of the phone.
  phone_cwmp_host cwmp_glue{*this};
  phone_param_host param_glue{*this};
  tr69 tr69_client{cwmp_glue, param_glue, *this};
  // A provisioned parameter map replaces the TR-069 client's (stored).
  struct param_map_store : provisioning_events {
    explicit param_map_store(tr69& client) : client_(client) {}
    void param_map_provisioned(const str& text) override { client_.params.set_map(text, str(), true); }
    tr69& client_;
  };
  param_map_store param_maps{tr69_client};
  event_subscription<provisioning_events> param_map_subscription{provisioning.events, param_maps};
  // Connections on the TR-069 and socket-policy ports, closed when idle.
  side_port_connections side_ports{&phone::send_tunnel_close, this};
  phone_sip_host sip_glue{*this};
  // Reports the calls to the GUI's subscribers and asks the GUI of them.
  sip_interface sip{sip_glue, media, set, tls_links, dns, sip_call_events, gui};
  phone_call_control_host call_host{gui};
  CallControl call_control{call_host};
  EventMonitor event_monitor;
  IdentityDevices identity_devices{call_host};
  CstaMonitor csta{call_control, event_monitor, identity_devices, set};
  KeyHandler key_handler;
  PhoneStateConditions phone_state_conditions{set, gui.call_features_component().phone_state()};
  EmergencyCalls emergency;
  EmergencyCalls& emergency_calls = emergency;
  Mwi mwi;
  Dispatcher web_services;
  ntp_client ntp;
  SyslogClient syslog;
  // The SNMP agent reads the phone's counts through snmp_glue.
  phone_snmp_status snmp_glue{*this};
  snmp_agent snmp{set, snmp_glue, *this};
  timeout factory_reset_timer;
  timeout reboot_timer;
  timeout mac_table_timer;
  str vendor_text;
  str lpcp_buffer;  // received, not yet a complete message
  int cseq = 1;
  str lldp_dscp;
  timeout keepalive_timer;
  timeout daily_timer;
  timeout garbage_timer;
  unsigned max_conference = 2;
  retry_schedules retry;
  int failed_update = 0;
  bool update_confirmation_pending = false;
  timeout failed_update_timer;

  // Above 0 while init or the dispatcher runs: a connection lost meanwhile
  // deletes the object only after they returned.
  int busy = 0;

  // Flags the other subsystems keep here.
  int csta_disabled = 0;
  bool tbook_dirty = false;
  bool reboot_pending = false;
};

// The one phone object; null while lid is not connected.
extern phone* the_phone;
// The CSeq text of the last GET_UBOOT_VERSION request.
extern str uboot_version_cseq;

// words + " LPCP/1.1" with CSeq and, when the setting's text is not empty,
// "Value: " + the text. False for empty words, without a phone, or when the
// writer refuses a value.
bool send_lpcp_request(const str& words, int setting_id);
// "SET_UBOOT_ENV" with CSeq, Setting and Value; false and nothing sent when
// either is empty or unsafe.
bool set_uboot_env(const str& name, const str& value);
