// The input path from lid: framing of the LPCP connection's bytes and the
// dispatch of each message by its first words.

#include <cstdlib>

#include "Common/eventloop/timer.h"
#include "Common/eventloop/tplsocket.h"

#include "core/ip.h"
#include "core/log.h"
#include "core/lpcp.h"
#include "core/message.h"
#include "phone/dispatch.h"
#include "phone/lpcp_send.h"
#include "phone/phone.h"
#include "settings/language.h"
#include "settings/setting_ids.h"
#include "snmp/snmp_agent.h"

namespace {

str word_of(const str& message, int index) { return message.field(index, ' ', false, false, true); }

str header(const str& message, const char* name) { return str::header_value(message_headers(message), name); }

str policy_text(const str& ip) {
  str t;
  t += "<?xml version=\"1.0\"?>\r\n";
  t += "<!DOCTYPE cross-domain-policy SYSTEM \"/xml/dtds/cross-domain-policy.dtd\">\r\n";
  t += "<cross-domain-policy>\r\n";
  t += "    <!-- This is a master socket policy file -->\r\n";
  t += "    <!-- No other socket policies on the host will be permitted -->\r\n";
  t += "    <site-control permitted-cross-domain-policies=\"master-only\"/>\r\n";
  t += "    <!-- This will allow access to port 1800 -->\r\n";
  t += "    <allow-access-from domain=\"";
  t += ip;
  t += "\" to-ports=\"1800\"/>\r\n";
  t += "</cross-domain-policy>\r\n";
  return t;
}

void redraw_if(phone& ph, bool changed) {
  if (changed) ph.gui.state_machine().DisplayState(false, 0);
}

void on_key(phone& ph, const str& message, const str& word2) {
  str key = header(message, "Key");
  bool pressed = word2 == "DOWN";
  gui_object& gui = ph.gui;
  gui.keys_component().handling_key = true;
  gui.keys_component().key_is_function_key = key == "F1" || key == "F2" || key == "F3" || key == "F4" || key == "F5";
  gui.mb_release_key_busy();
  redraw_if(ph, gui.keys_component().on_key(key, pressed, true));
  gui.keys_component().handling_key = false;
  gui.keys_component().key_is_function_key = false;
}

// Whether a port's texts changed.
bool on_ethernet_properties(phone& ph, const str& message) {
  str phy = header(message, "Phy");
  str* speed_text;
  str* link_text;
  if (phy == "0") {
    speed_text = &ph.gui.web_status_component().lan_port_speed_text;
    link_text = &ph.gui.web_status_component().lan_port_link_text;
  } else if (phy == "1") {
    speed_text = &ph.gui.web_status_component().pc_port_speed_text;
    link_text = &ph.gui.web_status_component().pc_port_link_text;
  } else {
    return false;
  }
  const str speed_before = *speed_text;
  const str link_before = *link_text;
  str speed = header(message, "Speed");
  str duplex = header(message, "HalfFull");
  if (duplex == "2" || duplex == "1") {
    bool full = duplex == "2";
    const char* item = nullptr;
    if (speed == "10") item = full ? "advanced_10full" : "advanced_10half";
    if (speed == "100") item = full ? "advanced_100full" : "advanced_100half";
    if (speed == "1000") item = full ? "advanced_1000full" : "advanced_1000half";
    if (item != nullptr) *speed_text = get_web_text_by_key(&ph.set, item);
  } else {
    *speed_text = "unknown";
  }
  *link_text = get_web_text_by_key(&ph.set, header(message, "Link") == "1" ? "sysinfo_ethernet_connected"
                                                                            : "sysinfo_ethernet_not_connected");
  return *speed_text != speed_before || *link_text != link_before;
}

void on_tcp_tunnel(phone& ph, const str& message, const str& word3) {
  str name = header(message, "Name");
  str body = message_body(message);
  const str listener = name.field(0, ' ');
  if (listener == "TR69" || listener == "FLASH_MASTER_POLICY") {
    // Each accepted connection is named "<listener> <number>".
    if (word3 == "ACCEPT") ph.side_ports.on_accept(name);
    if (word3 == "PDU") ph.side_ports.on_data(name);
    if (word3 == "CLOSE") {
      ph.side_ports.on_closed(name);
      return;
    }
  }
  if (listener == "TR69") {
    int connection = name.field(1, ' ').to_int(0);
    if (word3 == "PDU") {
      if (parse_bool(ph.set.get_value(sid::tr69_use_acs), true)) ph.tr69_client.on_lpcp_command(connection, body);
    } else if (word3 == "ACCEPT") {
      ph.tr69_client.on_tcp_accept(connection, header(message, "Remote"));
    }
    return;
  }
  if (listener == "FLASH_MASTER_POLICY") {
    if (word3 != "PDU") return;
    // Only the plain request line itself, ended by CR, goes unanswered; a
    // Flash client's request ends with a NUL byte.
    if (body == "<policy-file-request/>\r") return;
    str policy = policy_text(ph.set.get_value(sid::ip_adr));
    lpcp_writer pdu("TUNNEL TCP PDU");
    pdu.header("Name", name);
    pdu.header("Content-Length", policy.length());
    pdu.header("CSeq", ph.next_cseq_text());
    send_message(&ph, pdu, policy);
    ph.side_ports.close(name);
    return;
  }
  if (name.left(4) == "OCIP") {
    if (word3 == "PDU") ph.ocip.on_receive(body);
    if (word3 == "CLOSE") ph.ocip.close();
    return;
  }
  if (name.left(2) == "RP") {
    if (word3 == "ACCEPT") ph.sip.on_rtp_tcp_accept(name, header(message, "Remote"));
    if (word3 == "CLOSE") ph.sip.on_rtp_closed(name, message);
    return;
  }
  if (name.left(2) == "RC") {
    if (word3 == "ACCEPT") ph.sip.on_rtcp_tcp_accept(name, header(message, "Remote"));
    if (word3 == "CLOSE") ph.sip.on_rtp_stats(name, message);
  }
}

void on_udp_tunnel(phone& ph, const str& message, const str& word3) {
  str name = header(message, "Name");
  str body = message_body(message);
  str host = header(message, "Host");
  if (name == "NTP") {
    if (word3 == "PDU" && !body.empty() && !ph.ntp.server_address().empty() &&
        host_of_host_port(host) == ph.ntp.server_address())
      ph.ntp.on_ntp_packet(body);
    return;
  }
  if (name == "SNMP") {
    if (word3 == "PDU" && !body.empty()) {
      host_port source(ip_from_text(host_of_host_port(host)), port_of_host_port(host).to_int(0));
      ph.snmp.on_packet(body, source);
    }
    return;
  }
  if (name.left(2) == "TC") {
    if (word3 == "PDU") ph.tftp.on_udp_packet(body, host, name);
    if (word3 == "ICMP") ph.tftp.on_icmp_error();
  }
}

void on_rtp_timeout(phone& ph, const str& message) {
  str name = header(message, "Name");
  log_printf(LOG_WARN, LOG_MOD_PHN, "Rtp timeout from lid name: %s\n", name.c_str());
  if (name.left(2) != "RP") return;
  str call_id = name.substr(2);
  connection* c = ph.sip.connections.find_by_call_id(call_id);
  if (c == nullptr || c->dialog_state != dialog_phase::confirmed || !ph.sip.is_ocs_identity(c->identity)) return;
  c->set_dialog_state(dialog_phase::terminated);
  c->end_reason_code = "488";
  c->end_reason_text = "Call terminated on mid-call media failure";
  ph.sip.set_call_direction_tag(call_id, 0);
  ph.gui.calls_component().end_call_by_id(call_id.to_int(0));
  ph.gui.show_message(get_text_by_key(&ph.set, "title_error"), get_text_by_key(&ph.set, "call_failed_network_issue"),
                      3000, 0);
}

}  // namespace

str expansion_key_name(const str& keypad, const str& key) {
  int module = keypad.to_int(0);
  if (module < 1 || module > 3) module = 1;
  return str("EK") + str(key.to_int(0) + (module - 1) * 42, 0);
}

uint32_t random_seed_of(const str& rand) {
  uint32_t seed = 0;
  for (int i = 0; i < 4; ++i) seed = (seed << 8) | static_cast<unsigned char>(rand[i]);
  return seed;
}

bool dispatch_lpcp_message(phone& ph, const str& message) {
  str word1 = word_of(message, 0);
  str word2 = word_of(message, 1);
  str word3 = word_of(message, 2);
  gui_object& gui = ph.gui;
  if (word1 == "KEYS") {
    if (word2 == "ONHOOK" || word2 == "OFFHOOK") {
      redraw_if(ph, gui.keys_component().on_key(word2, true, false));
    } else {
      on_key(ph, message, word2);
    }
  } else if (word1 == "RODA_EK") {
    redraw_if(ph, gui.keys_component().on_key(expansion_key_name(header(message, "Keypad"), header(message, "Key")),
                                              true, false));
  } else if (word1 == "RODA_EK_VER") {
    str version = header(message, "Version");
    if (!version.empty() && gui.keys_component().expansion_module_type.empty())
      gui.keys_component().expansion_module_type = version;
    str keypads = header(message, "Keypads");
    if (!keypads.empty()) gui.set_expansion_module_count(keypads.to_int(0));
    gui.fkey_actions_component().subscribe_expansion_keys(0);
  } else if (word1 == "ETHERNET") {
    // lid repeats the ports' properties every few seconds.
    if (word2 == "PROPERTIES") return on_ethernet_properties(ph, message);
    gui.dialing_component().on_ethernet_replug(parse_bool(word2, true));
    // lid repeats the notification until it sees it come back.
    ph.send_lpcp(message);
  } else if (word1 == "LLDP") {
    str dscp = header(message, "DSCP");
    if (word2 == "PARAMS" && !dscp.empty()) ph.set_lldp_dscp(dscp);
  } else if (word1 == "TUNNEL") {
    if (word2 == "TCP") on_tcp_tunnel(ph, message, word3);
    if (word2 == "UDP") on_udp_tunnel(ph, message, word3);
  } else if (word1 == "LOG") {
    int level = header(message, "Level").to_int(0);
    if (log_get_level(LOG_MOD_LID) >= level) log_printf(level, LOG_MOD_LID, "%s", message_body(message).c_str());
  } else if (word1 == "RANDOM") {
    if (word2 == "SEED") srandom(random_seed_of(header(message, "rand")));
  } else if (word1 == "MCPA") {
    if (word2 == "START") {
      gui.audio_component().mcpa_active = true;
    } else if (word2 == "STOP") {
      gui.audio_component().mcpa_active = false;
      if (gui.state_machine().state == gui_state::idle)
        gui.audio_component().set_synth_mode(0, gui.audio_component().audio_device, true);
    }
    gui.state_machine().DisplayState(false, 0);
  } else if (word1 == "WIRELESS_HS") {
    gui.OnWirelessMessage(header(message, "Value"), 0);
  } else if (word1 == "RESTART_REQUEST") {
    log_printf(LOG_FATAL, LOG_MOD_PHN, "Reboot due to  LPCP Request\n");
    ph.sip.reboot_request(header(message, "Force") == "true", false);
  } else if (word1 == "RESET_SETTINGS_REBOOT") {
    ph.set.factory_reset(false);
    ph.sip.reboot_request(true, true);
  } else if (word1 == "PERIODIC_RTP_STATS") {
    str name = header(message, "Name");
    if (name.left(2) == "RP") {
      line_status* channel = gui.find_channel_by_id(name.substr(2));
      if (channel != nullptr) {
        channel->rx_packets_text = header(message, "Total_Rx_Pkts");
        channel->tx_packets_text = header(message, "Total_Tx_Pkts");
      }
    }
  } else if (word1 == "RTP_TIMEOUT") {
    on_rtp_timeout(ph, message);
  } else if (word1 == "LPCP/1.1") {
    str cseq = header(message, "CSeq");
    int status = word2.to_int(0);
    // A failed request carries no version to keep.
    if (!uboot_version_cseq.empty() && cseq == uboot_version_cseq && status >= 200 && status < 300) {
      str version = header(message, "UBoot-Version");
      ph.set.set_value(sid::uboot_version, version);
      // A host has no boot loader, so no version: that is no fault.
      if (version.empty()) {
        log_printf(LOG_INFO, LOG_MOD_PHN, "Phone::uboot_version: none reported\n");
      } else {
        log_printf(LOG_NOTICE, LOG_MOD_PHN, "Phone::uboot_version:%s\n", version.c_str());
      }
    }
  }
  return true;
}

bool phone::handle_lpcp(const str& received, int awaited_cseq) {
  busy_scope scope(busy);
  lpcp_buffer.append(received);
  bool awaited_seen = false;
  bool changed_nothing = true;
  for (;;) {
    str message;
    if (!take_first_message(lpcp_buffer, message, true, length_header::content_length_or_l)) break;
    sip.on_lid_command(message);
    if (awaited_cseq != -1 && word_of(message, 0) == "LPCP/1.1" &&
        header(message, "CSeq").to_int(0) == awaited_cseq)
      awaited_seen = true;
    if (dispatch_lpcp_message(*this, message)) changed_nothing = false;
    // The link may have broken while acting on it: the rest is not for
    // this connection any more.
    if (lpcp != nullptr && lpcp->state() == kTplDisconnected) break;
  }
  // The refreshes of what the phone shows need not run for it.
  if (changed_nothing) timeout::noteQuietRun();
  return awaited_seen;
}
