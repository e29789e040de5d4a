// GET answers: queries handed to the form side, photos, the named
// downloads, template pages and plain files with their types and dates.

#include <strings.h>

#include <array>
#include <cctype>
#include <cstring>
#include <ctime>
#include <iterator>

#include "core/uri.h"
#include "device/canvas.h"
#include "settings/settings.h"
#include "sip/sip_interface.h"
#include "tr69/tr69.h"
#include "webserver/web_files.h"
#include "webserver/web_private.h"

namespace {

const char* const kPhotoDir = "/mnt/photo/";
const str kPhotoPrefix("mnt/photo/");

struct allowed_query {
  const char* page;
  const char* starts[4];
};
// The queries a protected phone accepts in a GET; every other is refused.
const allowed_query kAllowedQueries[] = {
    {"adr.htm", {"nameadd=", "namedel=", "nameedit=", "adrnumber="}},
    {"line_login.htm", {"l="}},
    {"line_sip.htm", {"l="}},
    {"line_nat.htm", {"l="}},
    {"line_rtp.htm", {"l="}},
    {"ocs.htm", {"l="}},
    {"index.htm", {"indexdial=", "dialeddel=", "misseddel=", "receiveddel="}},
    {"certificates.htm", {"del=", "add="}},
    {"speed.htm", {"speeddial="}},
};

bool query_allowed(const str& page, const str& query) {
  for (const allowed_query& q : kAllowedQueries) {
    if (!(page == q.page)) continue;
    for (const char* start : q.starts)
      if (start != nullptr && query.starts_with(str(start), false)) return true;
  }
  return false;
}

struct file_type {
  const char* extension;
  const char* type;
  bool dated;
};
const file_type kFileTypes[] = {
    {".gif", "image/gif", true},   {".png", "image/png", true},
    {".jpg", "image/jpg", true},   {".bmp", "image/bmp", false},
    {".js", "application/x-javascript", true},  {".ico", "text/ico", true},
    {".css", "text/css", true},    {".pcap", "application/unknown", false},
    {".swf", "application/x-shockwave-flash", true},
};

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int month_of(const str& name) {
  for (int i = 0; i < 12; ++i)
    if (name == kMonths[i]) return i;
  return -1;
}

// The program's build time, for content that has no file of its own.
time_t build_time() {
  static time_t t = [] {
    str date(__DATE__);  // "Sep 26 2014"
    struct tm tm {};
    tm.tm_mon = month_of(date.field(0, ' '));
    tm.tm_mday = date.field(1, ' ').to_int(1);
    tm.tm_year = date.field(2, ' ').to_int(1970) - 1900;
    tm.tm_hour = 15;
    tm.tm_min = 14;
    tm.tm_sec = 44;
    return timegm(&tm);
  }();
  return t;
}

}  // namespace

// An HTTP date in any of the three forms of RFC 7231 7.1.1.1; -1 when the
// text is none of them.
int64_t parse_http_date(const str& text) {
  str t = text.trim();
  int comma = t.find(',');
  if (comma >= 0) t = t.substr(comma + 1).trim();
  str day, month, year, clock;
  if (t.field(0, ' ').contains(str("-"), true)) {  // RFC 850: 06-Nov-94 08:49:37 GMT
    str d = t.field(0, ' ');
    day = d.field(0, '-');
    month = d.field(1, '-');
    year = d.field(2, '-');
    clock = t.field(1, ' ');
    if (year.length() == 2) year = str(year.to_int(0) + (year.to_int(0) < 70 ? 2000 : 1900), 0);
  } else if (month_of(t.field(0, ' ')) >= 0) {  // asctime: Nov  6 08:49:37 1994
    month = t.field(0, ' ');
    day = t.field(1, ' ');
    clock = t.field(2, ' ');
    year = t.field(3, ' ');
  } else {  // IMF-fixdate: 06 Nov 1994 08:49:37 GMT
    day = t.field(0, ' ');
    month = t.field(1, ' ');
    year = t.field(2, ' ');
    clock = t.field(3, ' ');
  }
  struct tm tm {};
  tm.tm_mon = month_of(month);
  if (tm.tm_mon < 0 || !day.is_number() || !year.is_number() || clock.field_count(':') != 3) return -1;
  tm.tm_mday = day.to_int(0);
  tm.tm_year = year.to_int(0) - 1900;
  tm.tm_hour = clock.field(0, ':').to_int(0);
  tm.tm_min = clock.field(1, ':').to_int(0);
  tm.tm_sec = clock.field(2, ':').to_int(0);
  if (tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60) return -1;
  return static_cast<int64_t>(timegm(&tm));
}

void webserver::send_admin_required(TplSocket& connection) {
  // The web user's login never opens it; anyone else may switch the phone
  // into administrator mode or log in as the administrator.
  send_response(connection,
                error_page(str("HTTP/1.1 403 Forbidden") + "\r\n",
                           user_login() ? str("This page is the administrator's. Log in as the administrator to "
                                              "open it.")
                                        : str("To access this page please follow this <a "
                                              "href=\"advanced_network.htm\">link</a> and switch your phone into "
                                              "Administrator mode.")));
  finish_response(connection);
}

// The named downloads. `handled` is set when the answer has been sent
// (refused for want of rights, or the flash image).
void webserver::serve_special(TplSocket& connection, const str& name, str& content, str& type, bool& dated,
                              bool& handled) {
  settings& set = store();
  handled = false;
  dated = true;
  auto admin_only = [&](bool secret) {
    // Secrets need the administrator's own login; the rest administrator
    // rights (administrator mode or that login).
    if (secret ? admin_login != 0 : admin_rights()) return true;
    if (secret && !authenticated) send_challenge(connection, false);
    else send_admin_required(connection);
    handled = true;
    return false;
  };
  if (name == "screen.bmp") {
    if (admin_only(false)) content = display_screenshot_bmp(screen().canvas());
  } else if (name == "trace.pcap") {
    // The frames may hold anything that crossed the wire.
    if (!admin_only(false)) return;
    content = capture.file_text();
    capture.clear();
  } else if (name == "settings.cfg" || name == "settings.xml" || name == "settings_wo_default.xml") {
    if (!admin_only(true)) return;
    if (name == "settings.cfg") content = set.dump_xml(false, false, false);
    else content = set.dump_xml(true, false, name == "settings_wo_default.xml");
    type = "application/unknown";
    dated = false;
  } else if (name == "tbook.csv") {
    content = tbook_csv();
    type = "application/unknown";
    dated = false;
  } else if (name == "tbook.xml") {
    content = set.write_tbook_xml(true);
    type = "application/unknown";
    dated = false;
  } else if (name == "param_map") {
    content = links_.cwmp.params.map();
    type = "text/plain";
    dated = false;
  } else if (name == "state_of_gui.htm" || name == "state_of_identity.htm") {
    if (!admin_only(false)) return;
    content = name == "state_of_gui.htm" ? screen().html_state_dump() : identities().html_identities_dump();
    type = "text/plain; charset=UTF-8";
    dated = false;
  } else if (name == "dirty_hosts.htm") {
    links_.sip.dirty_hosts_text(content);
    type = "text/plain";
    dated = false;
  } else if (name == "dialplan.xml") {
    content = set.write_dialplan_xml(true);
    type = "application/unknown";
    dated = false;
  } else if (name == "flash_partition") {
    if (admin_only(true)) start_flash_download(connection);
    handled = true;
  }
}

namespace {

bool is_special(const str& name) {
  static const char* const kNames[] = {"screen.bmp",      "trace.pcap",   "settings.cfg",
                                       "settings.xml",    "settings_wo_default.xml",
                                       "tbook.csv",       "tbook.xml",    "param_map",
                                       "state_of_gui.htm", "state_of_identity.htm",
                                       "dirty_hosts.htm", "dialplan.xml", "dummy.htm",
                                       "flash_partition"};
  // Names of another length are passed over without a compare.
  static const auto lengths = [] {
    std::array<int, std::size(kNames)> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(std::strlen(kNames[i]));
    return all;
  }();
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] == name.length() && name == kNames[i]) return true;
  return false;
}

// The name ends with the (lower-case) extension, case ignored (as
// str::ends_with does), without a str made of the extension for every
// request.
bool has_extension(const str& name, const char* extension) {
  const int n = static_cast<int>(std::strlen(extension));
  return n <= name.length() && std::tolower(static_cast<unsigned char>(name[name.length() - 1])) == extension[n - 1] &&
         strncasecmp(name.data() + name.length() - n, extension, static_cast<size_t>(n)) == 0;
}

// The next request of a keep-alive connection waits while a file is
// streamed; one that arrived meanwhile is not read again, so the
// connection is closed and the client asks again.
void finish_stream(TplSocket& connection) {
  auto* ws = static_cast<webserver*>(connection.context());
  if (ws != nullptr && connection.receiveBufferLength() == 0) return ws->finish_response(connection);
  connection.disconnect(false);
  connection.deleteLater();
}

// The head of a 200 answer carrying `length` bytes of `type`, dated by
// `last_modified` unless that is empty; room is kept for `body` bytes.
str file_head(const char* connection, int64_t length, const str& last_modified, const str& type, int body) {
  str head("HTTP/1.1 200 Ok\r\n");
  head.reserve(160 + body);
  head += connection;
  head += "Content-Length: ";
  head.append_decimal(static_cast<long long>(length));
  head += "\r\n";
  if (!last_modified.empty()) {
    head += "Last-Modified: ";
    head += last_modified;
    head += "\r\nCache-Control: public\r\n";
  }
  head += "Content-Type: ";
  head += type;
  head += "\r\n\r\n";
  return head;
}

str not_found(const str& file) { return webserver::error_page("HTTP/1.1 404 Not Found\r\n", "File " + html_escape(file, false) + " not found"); }

}  // namespace

bool webserver::get_target_file(TplSocket& connection, const str& request, const str& target, const str& host,
                                str& file, str& name, bool& photo) {
  const str dir = html_dir();
  photo = target.starts_with(kPhotoPrefix, true);
  if (photo) {
    str picture = target.substr(kPhotoPrefix.length());
    int q = picture.find('?');
    if (q >= 0) picture = picture.substr(0, q);
    if (picture.empty() || picture.find('/') >= 0) {
      send_response(connection, not_found(str(kPhotoDir) + picture));
      finish_response(connection);
      return false;
    }
    file = str(kPhotoDir) + picture;
    name = picture;
  } else {
    str page_name, query;
    if (target.find('?') >= 0 && target.split_at(str("?"), page_name, query)) {
      if (protected_condition() && setting_on(sid::restrict_uri_queries) && !query_allowed(page_name, query)) {
        WEB_LOG(LOG_ALERT, "This request isn't allowed with restricted queries: %s.\n", target.c_str());
        connection.disconnect(false);
        connection.deleteLater();
        return false;
      }
      post_file(connection, request, page_name, query, host);
      return false;
    }
    file = dir + target;
  }
  if (!photo && security_warning_pending && !setting_on(sid::ignore_security_warning) && !protected_condition()) {
    security_warning_pending = false;
    name = str("security.htm");
    file = dir + name;
  }
  return true;
}

void webserver::send_get_page(TplSocket& connection, const str& target, const str& host, bool redirect,
                              const str& page) {
  if (redirect) {
    WebUri uri(host.empty() ? setting(sid::ip_adr) : host, false, false);
    const bool tls = connection.isTls();
    uri.SetScheme(str(tls ? "https" : "http"));
    if (uri.GetPort() == 0) uri.SetPort(setting(tls ? sid::https_port : sid::http_port).to_int(0));
    uri.SetFileName(target);
    send_response(connection, "HTTP/1.1 302 Moved Temporarily\r\nLocation: " + uri.ToString(true) +
                                  "\r\nContent-Length: 0\r\n\r\n");
    return finish_response(connection);
  }
  str skip;
  const str page_text = expand_template(page, skip);
  send_response(connection, str::format(
                                "%s\r\nServer: qelt embedded\r\nContent-Type: text/html\r\nCache-Control: "
                                "no-cache\r\nCache-Control: no-store\r\nContent-Length: %d\r\n\r\n%s",
                                page_status_ != nullptr ? page_status_ : "HTTP/1.1 200 Ok", page_text.length(),
                                &page_text));
  finish_response(connection);
}

void webserver::send_get_file(TplSocket& connection, const get_answer& answer, const str& if_modified_since) {
  str type = answer.type;
  bool dated = answer.dated;
  for (const file_type& t : kFileTypes) {
    if (has_extension(answer.name, t.extension)) {
      type = t.type;
      dated = t.dated;
    }
  }
  if (type.empty()) {
    send_response(connection, error_page("HTTP/1.1 415 Unsupported Media Type\r\n", "This type of file is not served"));
    return finish_response(connection);
  }
  const web_files::served_file* found = answer.found;
  const str& file = answer.file;
  const str& content = answer.content;
  // Files are dated by their own modification time.
  const time_t modified = found != nullptr ? found->modified : build_time();
  const int64_t since = if_modified_since.empty() ? -1 : parse_http_date(if_modified_since);
  if (dated && since >= 0 && since >= static_cast<int64_t>(modified)) {
    send_response(connection, str("HTTP/1.1 304 Not Modified\r\n\r\n"));
    return finish_response(connection);
  }
  const char* line = connection_line(connection);
  // A plain file answered before on such a connection: the same bytes.
  if (found != nullptr) {
    const str& kept = web_files::kept_answer(*found, line);
    if (!kept.empty()) {
      connection.send(kept);
      return finish_response(connection);
    }
  }
  const int64_t length = found != nullptr ? found->size : content.length();
  str head = file_head(line, length,
                       dated ? (found != nullptr ? found->last_modified : web_files::http_date(modified)) : str(), type,
                       found != nullptr && !found->whole ? 0 : content.length());
  if (found != nullptr && !found->whole) {
    if (!web_files::stream(connection, head, file, found->size, &finish_stream)) {
      send_response(connection, not_found(file));
      finish_response(connection);
    }
    return;
  }
  head += content;
  if (found != nullptr) web_files::keep_answer(file, *found, line, head);
  connection.send(head);
  finish_response(connection);
}

void webserver::handle_get(TplSocket& connection, const str& request, const str& target,
                           const str& if_modified_since, bool redirect, const str& host) {
  get_answer answer;
  answer.name = target;  // the target within its folder
  bool photo = false;
  if (!get_target_file(connection, request, target, host, answer.file, answer.name, photo)) return;
  const str& name = answer.name;
  const bool special = !photo && is_special(name);
  web_files::served_file found;
  if (special) {
    bool handled = false;
    serve_special(connection, name, answer.content, answer.type, answer.dated, handled);
    if (handled) return;
  } else if (web_files::find(answer.file, photo ? str(kPhotoDir) : html_dir(), found) && found.size > 0) {
    answer.found = &found;
    answer.content = found.content;
  }
  const bool on_disk = answer.found != nullptr;
  if (!on_disk && answer.content.empty() && !(special && name == "dummy.htm") && !(name == "xml_entities.htm")) {
    send_response(connection, not_found(answer.file));
    return finish_response(connection);
  }
  const bool htm = name.ends_with(str(".htm"));
  // A page a form would show: the administrator's pages need his rights.
  if (htm && !special && !redirect && admin_only_page(name) && !admin_request()) return send_admin_required(connection);
  const bool local_xml = !special && name.ends_with(str(".xml")) && connection.remoteAddress().isLoopback();
  if ((htm && !special) || local_xml || (special && name == "dummy.htm")) {
    send_get_page(connection, target, host, redirect,
                  on_disk ? web_files::whole_content(answer.file, found) : answer.content);
    return;
  }
  send_get_file(connection, answer, if_modified_since);
}
