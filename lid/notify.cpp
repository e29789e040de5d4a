// Notifications lid sends to phoneapp; every header goes through the one
// LPCP writer.

#include "core/lpcp.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/supervise.h"

namespace {

struct key_name_entry {
  char code;
  const char* name;
};

const key_name_entry kKeyNames[] = {
    {'*', "*"},           {'#', "#"},          {'g', "CANCEL"},     {'h', "ENTER"},
    {'-', "VOLUME_DOWN"}, {'+', "VOLUME_UP"},  {'o', "MUTE"},       {'a', "F1"},
    {'b', "F2"},          {'c', "F3"},         {'d', "F4"},         {'e', "F5"},
    {'u', "SETTINGS"},    {'&', "CONFERENCE"}, {'m', "REC"},        {'i', "LEFT"},
    {'j', "RIGHT"},       {'k', "UP"},         {'l', "DOWN"},       {'p', "SPEAKER"},
    {'q', "HEADSET"},     {'{', "HEADSET_HOOK_KEY"}, {'n', "RETRIEVE"}, {'s', "DND"},
    {'t', "PHONE_BOOK"},  {'v', "MENU"},       {'x', "TRANSFER"},   {'~', "RECALL"},
    {'w', "QELT"},        {'?', "HELP"},       {'r', "REDIAL"},
};

void write_simple(lpcp_link& link, const char* words, bool with_time) {
  lpcp_writer w(words);
  if (with_time) w.header("Time", lid::timestamp_text(true));
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}

}  // namespace

str lpcp_key_name(int code) {
  code &= 0x7f;
  if (code >= '0' && code <= '9') return str(static_cast<char>(code), 1);
  for (const key_name_entry& e : kKeyNames)
    if (e.code == code) return e.name;
  if (code >= 'A' && code <= 'L') return "P" + str(code - 'A' + 1, 0);
  return str();
}

void lpcp_send_keys(lpcp_link& link, int event) {
  str time = lid::timestamp_text(true);
  if (event == 'z' || event == 'y') {
    lpcp_writer w(event == 'z' ? "KEYS OFFHOOK" : "KEYS ONHOOK");
    w.header("Time", time);
    w.header("CSeq", lpcp_next_cseq());
    lpcp_write(link, w.finish());
    return;
  }
  str name = lpcp_key_name(event);
  if (name.empty()) return;
  phoneapp_last_key = name;
  bool release = (event & 0x80) != 0;
  if (!release && link.key_state == 0 && !link.last_key.empty()) {
    // The key before had no release: its UP goes first, in CSeq order. The
    // very first press after start has no key before it.
    lpcp_writer up("KEYS UP");
    up.header("Time", time);
    up.header("Key", link.last_key);
    up.header("CSeq", lpcp_next_cseq());
    lpcp_write(link, up.finish());
  }
  lpcp_writer w(release ? "KEYS UP" : "KEYS DOWN");
  w.header("Time", time);
  w.header("Key", name);
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
  link.key_state = event & 0x80;
  link.last_key = name;
}

void lpcp_send_roda_ek(lpcp_link& link, int module, int key) {
  lpcp_writer w("RODA_EK PRESSED");
  w.header("Time", lid::timestamp_text(true));
  w.header("Keypad", module);
  w.header("Key", key);
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}

void lpcp_send_roda_ek_ver(lpcp_link& link, const str& version, int count) {
  lpcp_writer w("RODA_EK_VER");
  w.header("Time", lid::timestamp_text(true));
  w.header("Version", version);
  w.header("Keypads", count);
  w.header("CSeq", lpcp_next_cseq());
  lpcp_send(link, w.finish());
}

void lpcp_send_rtcp_stats(lpcp_link& link, const str& rx, const str& tx) {
  lpcp_writer w("RTCP_STATS");
  w.header("Time", lid::timestamp_text(true));
  w.header("CSeq", lpcp_next_cseq());
  w.header("Rx_Statistics", rx);
  w.header("Tx_Statistics", tx);
  lpcp_write(link, w.finish());
}

void lpcp_send_warning_indicator(lpcp_link& link, const str& kind, long value) {
  // These headers have no blank after the colon.
  str time = lid::timestamp_text(true);
  str name;
  long shown = 0;
  if (kind == "jitter") {
    name = "Jitter";
    shown = value > 256 ? value : 0;
  } else if (kind == "lost_pkts") {
    name = "Lost_pkts";
    shown = static_cast<unsigned long>(value) > 256UL ? value : 0;
  } else {
    name = "Fraction_lost";
    shown = value > 128 ? value : 0;
  }
  str message = "WARNING_INDICATOR LPCP/1.1\r\nTime: " + time + "\r\nCSeq: " + str(lpcp_next_cseq(), 0) +
                "\r\n" + name + ":" + str(shown, 0) + "\r\n\r\n";
  lpcp_write(link, message);
}

void lpcp_send_lldp_params(lpcp_link& link, const str& untagged, const str& vlan, const str& prio,
                           const str& dscp) {
  if (untagged.empty() && vlan.empty() && prio.empty() && dscp.empty()) return;
  lpcp_writer w("LLDP PARAMS");
  if (!untagged.empty()) w.header("Untagged", untagged);
  if (!vlan.empty()) w.header("VLanId", vlan);
  if (!prio.empty()) w.header("VLanPrio", prio);
  if (!dscp.empty()) w.header("DSCP", dscp);
  lpcp_send(link, w.finish());
}

void lpcp_send_ethernet(lpcp_link& link, bool up) {
  int state = up ? 1 : 0;
  if (state == link.ethernet_state) return;
  write_simple(link, up ? "ETHERNET ON" : "ETHERNET OFF", true);
}

void lpcp_send_ethernet_properties(lpcp_link& link, int port, int speed, int duplex, int autoneg,
                                   int link_state, int properties) {
  lpcp_writer w("ETHERNET PROPERTIES");
  w.header("Time", lid::timestamp_text(true));
  w.header("CSeq", lpcp_next_cseq());
  w.header("Phy", port);
  w.header("Link", link_state);
  w.header("Speed", speed);
  w.header("HalfFull", duplex);
  w.header("AutoNeg", autoneg);
  w.header("Properties", properties);
  lpcp_write(link, w.finish());
}

void lpcp_send_file_fifo(lpcp_link& link, int level) {
  lpcp_writer w("FILE FIFO");
  w.header("Size", level);
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}

void lpcp_send_mcpa_start(lpcp_link& link) { write_simple(link, "MCPA START", false); }
void lpcp_send_mcpa_stop(lpcp_link& link) { write_simple(link, "MCPA STOP", false); }

void lpcp_send_wireless_hs_offhook(lpcp_link& link) {
  lpcp_writer w("WIRELESS_HS");
  w.header("Value", "Offhook");
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}

void lpcp_send_wireless_hs_onhook(lpcp_link& link) {
  lpcp_writer w("WIRELESS_HS");
  w.header("Value", "Onhook");
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}

void lpcp_send_stop_request(lpcp_link& link) {
  lpcp_writer w("RESTART_REQUEST");
  w.header("Force", "true");
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}

void lpcp_send_restart_request(lpcp_link& link) {
  restart_requested = 1;
  write_simple(link, "RESTART_REQUEST", false);
}

void lpcp_send_pcap_pdu(lpcp_link& link, const str& data) {
  lpcp_writer w("PCAP PDU");
  w.header("CSeq", lpcp_next_cseq());
  w.body(data);
  lpcp_write(link, w.finish());
}

void lpcp_send_rtp_timeout(lpcp_link& link, const str& name) {
  lpcp_writer w("RTP_TIMEOUT");
  w.header("Name", name);
  w.header("CSeq", lpcp_next_cseq());
  lpcp_write(link, w.finish());
}
