// System and state information commands: uptime and memory figures, the
// last exit of the phone application, registrations, the SIP trace, the
// log, network and certificate texts, the function-key entities and the
// settings listing. Texts from files, settings and peers are escaped.

#include <sys/statvfs.h>

#include <cstring>

#include "Common/eventloop/eventloop.h"
#include "core/files.h"
#include "Common/dns/dns_resolver.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "webserver/web_certificates.h"
#include "tr69/tr69.h"
#include "webserver/web_host.h"
#include "webserver/web_private.h"

namespace {

// The certificate links act as forms: they carry the session's tag.
// The tag goes after the link's own query: a protected phone takes only
// queries that begin with the action (del=, add=).
str with_form_tag(const webserver& ws, const str& html) {
  if (!ws.token_required()) return html;
  static const str kLink("\"certificates.htm?");
  str out;
  int from = 0;
  for (int at; (at = html.find(kLink, true, from)) >= 0;) {
    const int end = html.find('"', at + kLink.length());
    if (end < 0) break;
    out += html.substr(from, end - from) + "&amp;hidden_tag=" + ws.hidden_tag;
    from = end;
  }
  return out + html.substr(from);
}

str escaped_file(const char* path) { return html_attr_escape(file_read(str(path))); }

str reg_state_line(webserver& ws, const str& keyword) {
  int index;
  if (keyword.length() > 14 && keyword[14] == '$') index = ws.line_index - 1;
  else index = keyword.substr(14).to_int(0) - 1;
  if (index < 0) return str();
  return ws.identities().registrations_html(index, 0);
}

str stack_trace(const webserver& ws) {
  str out;
  for (int i = 0;; ++i) {
    const str entry = ws.links().sip.sip_trace_html(i);
    if (entry.empty()) break;
    if (i > 0) out += "<hr>\n";
    out += entry;
  }
  return out;
}

// One line each: the ring keeps the messages without a line end of their
// own, or with it.
str log_lines() {
  str out;
  for (int i = 0;; ++i) {
    const str line = log_get_line(i);
    if (line.empty()) break;
    out += html_attr_escape(line);
    if (line[line.length() - 1] != '\n') out += "\n";
  }
  return out;
}

str process_lines() {
  str out;
  for (const str& entry : dir_list(str("/proc")).tokenize("\r\n", str(), true)) {
    if (!entry.is_number()) continue;
    const str status = file_read("/proc/" + entry + "/status");
    const str size = str::header_value(status, str("VmSize"));
    if (size.empty()) continue;
    out += str::header_value(status, str("Name")) + ": VmSize: " + size;
    static const char* const kFields[] = {"VmRSS", "VmData", "VmStk", "VmLib", "VmExe"};
    for (const char* f : kFields) out += str(", ") + f + ": " + str::header_value(status, str(f));
    out += "\r\n";
  }
  return out;
}

str flash_summary() {
  struct statvfs fs {};
  if (statvfs(platform_path("/qeltconfig/config.xml").c_str(), &fs) != 0) return str();
  const unsigned long kb = fs.f_bsize >> 10;
  str out("\r\nFlash File System Summary\r\n");
  out += str::format("Flash Size: %dk\n", static_cast<int>(fs.f_blocks * kb));
  out += str::format("Flash Free: %dk\n", static_cast<int>(fs.f_bfree * kb));
  out += str::format("Flash Used: %dk\n\n", static_cast<int>(kb * (fs.f_blocks - fs.f_bfree)));
  out += "Flash File System Details\r\n";
  out += str::format("f_bsize:   %d\n", static_cast<int>(fs.f_bsize));
  out += str::format("f_frsize:  %d\n", static_cast<int>(fs.f_frsize));
  out += str::format("f_blocks:  %d\n", static_cast<int>(fs.f_blocks));
  out += str::format("f_bfree:   %d\n", static_cast<int>(fs.f_bfree));
  out += str::format("f_bavail:  %d\n", static_cast<int>(fs.f_bavail));
  out += str::format("f_files:   %d\n", static_cast<int>(fs.f_files));
  out += str::format("f_ffree:   %d\n", static_cast<int>(fs.f_ffree));
  out += str::format("f_favail:  %d\n", static_cast<int>(fs.f_favail));
  out += str::format("f_fsid:    %d\n", static_cast<int>(fs.f_fsid));
  out += str::format("f_flag:    %d\n", static_cast<int>(fs.f_flag));
  out += str::format("f_namemax: %d\n", static_cast<int>(fs.f_namemax));
  return out;
}

str meminfo() {
  str out = file_read(str("/proc/vlan/config")) + file_read(str("/proc/meminfo")) + "\r\n";
  out += file_read(str("/proc/net/tcp")) + "\r\n";
  out += file_read(str("/proc/sys/fs/file-nr")) + "\r\n";
  out += process_lines();
  out += flash_summary();
  return html_attr_escape(out);
}

str memstat(const webserver& ws) {
  str out = ws.links().sip.status_text() + ws.links().host.statistics();
  out += TplSocket::statistics() + EventLoop::statistics() + "\r\n" + str::statistics();
  if (ws.setting_on(sid::tr69_use_acs))
    out += str::format("tr69::param_map size: %d\r\n", ws.links().cwmp.params.map().length());
  return html_attr_escape(out);
}

struct key_group {
  const char* name;
  int group;
  int keys;
};
// Listed in this order when no type is asked for.
const key_group kKeyGroups[] = {{"LineKey", 0, 138},       {"ContextKey", 4, 4},
                                {"NaviKey", 2, 6},         {"HardKey", 3, 12},
                                {"SpringboardKey", 1, 0},  {"GeneralPurposeXml", 5, 7},
                                {"XmlsForEventListUri", 6, 12}};

str xml_entities(const webserver& ws) {
  const key_group* g = nullptr;
  for (const key_group& k : kKeyGroups)
    if (webserver::request_query.type.equals(k.name, static_cast<int>(strlen(k.name)), true)) g = &k;
  str out;
  if (g == nullptr) {
    out = "You may also view in greater detail the entities of just one type: "
          "http://phoneIP/xml_entities.htm?type=...\n\n";
    for (const key_group& k : kKeyGroups) out += str::format(" %d of type %S\n", k.keys, k.name);
    return html_attr_escape(out);
  }
  web_device& device = ws.device();
  const int index = webserver::request_query.index;
  str type, state;
  list<str> variables, arrays;
  if (index < 0 || index >= g->keys || !device.fkey_store(index, g->group, type, state, variables, arrays)) {
    out = str("You may also view in greater details entity of a certain index: "
              "http://phoneIP/xml_entities.htm?type=") +
          g->name + "&index=...\n\n";
    for (int i = 0; i < g->keys && i < 999; ++i) {
      variables.clear();
      arrays.clear();
      if (!device.fkey_store(i, g->group, type, state, variables, arrays)) break;
      out += str::format(" %d: %s / %s (type/state)\n", i, &type, &state);
    }
    return html_attr_escape(out);
  }
  out = "#type: \t" + type + "\n#state: \t" + state + "\n#variables:\n";
  for (const str& v : variables) out += "  " + v + "\n";
  out += "#arrays:\n";
  for (const str& a : arrays) out += "  " + a + "\n";
  return html_attr_escape(out);
}

}  // namespace

bool info_command(webserver& ws, const web_command& c, str& out) {
  const str& k = c.keyword;
  settings& set = ws.store();
  if (k.starts_with(str("reg_state_line"))) {
    out = reg_state_line(ws, k);
  } else if (k == "uptime") {
    out = uptime_text();
  } else if (k == "phauptime") {
    out = phone_uptime_text();
  } else if (k == "memfree") {
    out = free_memory_kb_text();
  } else if (k == "provtype") {
    out = ws.setting_on(sid::tr69_use_acs) ? str("TR-069") : str("qelt Provisioning");
  } else if (k == "loadavg") {
    out = escaped_file("/proc/loadavg");
  } else if (k == "phaexit" || k == "phamethod" || k == "lastkey" || k == "lastsignal") {
    const int id = k == "phaexit" ? sid::lastexit : k == "phamethod" ? sid::lastmethod
                   : k == "lastkey" ? sid::lastkey : sid::lastsignal;
    out = html_attr_escape(set.get_value(id));
  } else if (k == "phastate") {
    const str state = set.get_value(sid::laststate);
    out = html_attr_escape(ws.screen().state_name(state.to_int(-1)) + " " + state);
  } else if (k == "stacktrace") {
    out = stack_trace(ws);
  } else if (k == "pcap_number") {
    out = str::format("%u", static_cast<unsigned>(ws.capture.records.count()));
  } else if (k == "pcap_size") {
    out = str(ws.capture.total, 0);
  } else if (k == "log") {
    out = log_lines();
  } else if (k == "get_changed_settings") {
    out = set.dump_html();
  } else if (k == "debuglog") {
    out = escaped_file("debug.log");
  } else if (k == "eth_net_state" || k == "eth_pc_state" || k == "eth_net_link" || k == "eth_pc_link") {
    web_device& device = ws.device();
    out = html_attr_escape(k == "eth_net_state"  ? device.lan_port_speed_text()
                           : k == "eth_pc_state" ? device.pc_port_speed_text()
                           : k == "eth_net_link" ? device.lan_port_link_text()
                                                 : device.pc_port_link_text());
  } else if (k == "dnscache") {
    out = ws.links().dns.status_html();
  } else if (k == "meminfo") {
    out = meminfo();
  } else if (k == "outgoing_subinfo") {
    out = ws.links().sip.registration_html();
  } else if (k == "incoming_subinfo") {
    out = ws.links().sip.subscription_html();
  } else if (k == "netinfo") {
    out = escaped_file("/proc/net/dev");
  } else if (k == "authority_certs") {
    out = authority_certificates_html();
  } else if (k == "server_certs") {
    out = with_form_tag(ws, server_certificates_html());
  } else if (k == "unknown_certs") {
    out = with_form_tag(ws, unknown_certificates_html());
  } else if (k == "tlsdsk_certs") {
    out = own_certificates_html(ws.store());
  } else if (k == "memstat") {
    out = memstat(ws);
  } else if (k == "contacts") {
    out = html_attr_escape(ws.phonebook().dump_contacts(webserver::request_query.contactmanager,
                                                        webserver::request_query.identity.to_int(0)));
  } else if (k == "xml_entities") {
    out = xml_entities(ws);
  } else if (k == "settings") {
    // The listing masks secrets, and still only the administrator's own
    // login may read it.
    if (ws.admin_login) out = set.dump_xml(false, true, false);
  } else {
    return false;
  }
  return true;
}
