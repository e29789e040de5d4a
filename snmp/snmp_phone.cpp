// The SNMP agent's objects of the running phone, its settings and the
// answer sent back through lid.

#include "Common/eventloop/timer.h"
#include "core/files.h"
#include "core/log.h"
#include "core/lpcp.h"
#include "core/lpcp_link.h"
#include "settings/setting_ids.h"
#include "settings/settings.h"
#include "snmp/snmp_agent.h"

namespace {

void set_integer(snmp_value& v, int32_t n) {
  v.tag = 0x02;
  v.content = snmp_integer_content(n);
}
void set_text(snmp_value& v, const str& text) {
  v.tag = 0x04;
  v.content = text;
}

str trim_line_ends(str text) {
  while (!text.empty() && (text[0] == '\r' || text[0] == '\n')) text = text.substr(1);
  while (!text.empty() && (text[text.length() - 1] == '\r' || text[text.length() - 1] == '\n'))
    text = text.left(text.length() - 1);
  return text;
}

void snmp_send_pdu(lpcp_link& lid, const str& response, const str& remote) {
  lpcp_writer w("TUNNEL UDP PDU");
  w.header("Name", "SNMP");
  w.header("Remote", remote);
  w.header("Content-Length", response.length());
  w.header("CSeq", lid.next_cseq_text());
  send_message(lid, w, response);
}

}  // namespace

uint32_t snmp_interface_counters(int column) { return snmp_interface_counters(file_read("/proc/net/dev"), column); }

snmp_agent::snmp_agent(settings& store, snmp_status_source& status, lpcp_link& lid)
    : store_(store), status_(status), lid_(lid) {}

bool snmp_agent::value(int x, int y, snmp_value& v) {
  switch (x) {
    case 1:
    case 2:
      v.tag = 0x41;
      v.content = snmp_unsigned_content(snmp_interface_counters(x == 1 ? y - 1 : y + 7));
      return true;
    case 3:
      set_integer(v, status_.identity_registered(y - 1) ? 1 : 0);
      return true;
    case 4:
      set_text(v, str("qelt456-SIP 5.2.6.14.3 ") + store_.get_value(sid::uboot_version));
      return true;
    case 5:
      set_integer(v, status_.registered_count());
      return true;
    case 6:
      set_integer(v, status_.call_list_entries_added());
      return true;
    case 7:
      set_text(v, free_memory_kb_text());
      return true;
    case 8:
      set_text(v, uptime_text());
      return true;
    case 9:
      set_text(v, trim_line_ends(file_read("/proc/loadavg")));
      return true;
    case 10:
      set_text(v, memory_info_text());
      return true;
    case 11:
      set_text(v, phone_uptime_text());
      return true;
    case 12:
      set_text(v, str::format("in: %d out: %d", status_.received_packets(), status_.pending_packets()));
      return true;
    case 13:
      set_text(v, str::format("con: %d http: %d https: %d xml: %d", status_.sip_connections(),
                              status_.http_connections(), status_.https_connections(), status_.xml_connections()));
      return true;
    case 14:
      set_text(v, str::format("timeouts: %d", timeout::count()));
      return true;
    case 15:
      // The phone keeps no www subscriptions of its own.
      set_text(v, str::format("sub: %d dialog: %d www: %d", status_.subscriptions(), status_.dialog_subscriptions(),
                              0));
      return true;
    default:
      return false;
  }
}

void snmp_agent::on_packet(const str& packet, const host_port& source) {
  if (!snmp_trusted_source(source.address, store_.get_value(sid::snmp_trusted_addresses))) {
    log_printf(5, LOG_MOD_TOOLS, "SNMP: Received packet from non-trusted source %s\n",
               ip_to_text(source.address).c_str());
    return;
  }
  const str response = snmp_answer(packet, store_.get_value(sid::snmp_community),
                                   [this](int x, int y, snmp_value& v) { return value(x, y, v); });
  if (response.empty()) return;
  snmp_send_pdu(lid_, response, ip_to_text(source.address, true) + ":" + str(source.port, 0));
}
