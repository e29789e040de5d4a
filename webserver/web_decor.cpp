// Page decoration and navigation: included fragments, the phone's type,
// login state texts, the hidden tag, text direction, corner images, menu
// marks, field values, the page title, help and manual links, the
// advertisement address and the navigation menu.

#include <cstring>

#include "core/encode.h"
#include "core/uri.h"
#include "core/files.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "webserver/web_private.h"

namespace {

// The title set by "title", read by "readtitle"; kept across pages.
str page_title;
// Included files may include others, but not without end.
int include_depth = 0;
constexpr int kMaxIncludeDepth = 8;

const char* const kManualBase = "http://help.example.com/manual/";

struct nav_entry {
  const char* name;
  const char* link;  // null for a heading
  bool admin_only;
};
const nav_entry kNavigation[] = {
    {"operation", nullptr, false},
    {"home", "index.htm", false},
    {"addressbook", "adr.htm", false},
    {"setup", nullptr, false},
    {"preferences", "prefs.htm", false},
    {"speeddial", "speed.htm", false},
    {"functionkeys", "fkeys.htm", false},
    {"lineone", "line_login.htm?l=1", true},
    {"linetwo", "line_login.htm?l=2", true},
    {"linethree", "line_login.htm?l=3", true},
    {"linefour", "line_login.htm?l=4", true},
    {"linefive", "line_login.htm?l=5", true},
    {"linesix", "line_login.htm?l=6", true},
    {"lineseven", "line_login.htm?l=7", true},
    {"lineeight", "line_login.htm?l=8", true},
    {"linenine", "line_login.htm?l=9", true},
    {"lineten", "line_login.htm?l=10", true},
    {"lineeleven", "line_login.htm?l=11", true},
    {"linetwelve", "line_login.htm?l=12", true},
    {"action", "action.htm", true},
    {"advanced", "advanced_network.htm", false},
    {"trusted_cert", "certificates_unknown_certs.htm", false},
    {"softupdate", "update.htm", true},
    {"status", nullptr, false},
    {"sysinfo", "info.htm", false},
    {"log", "log.htm", false},
    {"siptrace", "trace.htm", false},
    {"dnscache", "dnscache.htm", false},
    {"subscriptions", "subscriptions.htm", false},
    {"pcaptrace", "pcap.htm", false},
    {"memory", "memstat.htm", false},
    {"settings", "settings.htm", true},
};

// The pages of the line entries beside their first (their tabs).
const char* const kLinePages[] = {"line_sip.htm", "line_nat.htm", "line_rtp.htm", "ocs.htm"};

str leftnav_menu(const webserver& ws) {
  // The web user is never offered the administrator's entries.
  const bool admin = ws.setting_on(sid::admin_mode) && !ws.user_login();
  const str hidden = ws.setting(admin ? sid::leftnav_hidden_admin : sid::leftnav_hidden_user);
  str out;
  for (const nav_entry& e : kNavigation) {
    if (e.admin_only && !admin) continue;
    if (!hidden.empty() && hidden.contains_field(str(e.name), ',')) continue;
    const str text = html_attr_escape(get_web_text_by_key(&ws.store(), str("leftnav_") + e.name));
    if (e.link == nullptr) {
      out += "<tr><td class=\"flyoutLink\" handle=\"base\" colspan=\"2\"><b>" + text + "</b></td></tr>\r\n";
    } else {
      out += str("<tr><td width=\"20\">&nbsp;</td><td class=\"flyoutLink\"><a href=\"") + e.link + "\">" + text +
             "</a></td></tr>\r\n";
    }
  }
  return out;
}

}  // namespace

bool admin_only_page(const str& page) {
  for (const nav_entry& e : kNavigation) {
    if (!e.admin_only || e.link == nullptr) continue;
    const char* end = std::strchr(e.link, '?');
    const int n = end != nullptr ? static_cast<int>(end - e.link) : static_cast<int>(std::strlen(e.link));
    if (page.length() == n && page.equals(e.link, n)) return true;
  }
  for (const char* p : kLinePages)
    if (page == p) return true;
  return false;
}

namespace {

str corner_image(const str& position, bool rtl) {
  static const char* const kCorners[][3] = {
      {"ul", "\"img/corul.gif\"", "\"img/corur.gif\""},   {"ur", "\"img/corur.gif\"", "\"img/corul.gif\""},
      {"ll", "\"img/corll.gif\"", "\"img/corlr.gif\""},   {"lr", "\"img/corlr.gif\"", "\"img/corll.gif\""},
      {"ul2", "\"img/corul2.gif\"", "\"img/corur2.gif\""}, {"ur2", "\"img/corur2.gif\"", "\"img/corul2.gif\""}};
  for (const auto& c : kCorners)
    if (position == c[0]) return str(rtl ? c[2] : c[1]);
  return str();
}

// An included file names a file of the page directory.
bool include_name_ok(const str& name) {
  if (name.empty() || name.starts_with(str("/"), true)) return false;
  for (const str& segment : name.tokenize("/\\", str(), false))
    if (segment.empty() || segment == "." || segment == "..") return false;
  return name.find('\0') < 0;
}

str include_file(webserver& ws, const str& name, str& skip) {
  if (!include_name_ok(name) || include_depth >= kMaxIncludeDepth) return str();
  ++include_depth;
  str out = ws.expand_template(file_read(ws.html_dir() + name), skip);
  --include_depth;
  return out;
}

str menu_mark(const webserver& ws, const str& key, bool bold) {
  str decoded;
  url_decode(decoded, key, true);
  const str text = html_attr_escape(get_web_text_by_key(&ws.store(), decoded));
  return bold ? "<b>" + text + "</b>" : text;
}

str advertisement_url(const webserver& ws) {
  WebUri uri(ws.setting(sid::advertisement_url));
  uri_replace(uri, str("{web_lng_iso_code}"), get_web_text(wlang_iso_code).to_lower(), WebUri::kWhole);
  return html_attr_escape(uri.ToString(false));
}

}  // namespace

bool decor_command(webserver& ws, const web_command& c, str& skip, str& out) {
  const str& k = c.keyword;
  if (k == "file") {
    out = include_file(ws, c.word(1), skip);
  } else if (k == "qelt_type") {
    const str name = ws.setting(sid::phone_name);
    out = name.empty() ? str("qelt 456") : html_attr_escape(name);
  } else if (k == "qelt_type_short") {
    out = str("qelt456");
  } else if (k == "qelt_type_long") {
    out = str("qelt456-SIP");
  } else if (k == "qelt_type_wiki") {
    out = str();
  } else if (k == "qelt_type_version") {
    out = html_attr_escape(ws.setting(sid::firmware_version));
  } else if (k == "qelt_reauthentication_time") {
    out = str((ws.current_block_seconds() + 59) / 60, 0);
  } else if (k == "qelt_ip_blocked") {
    out = html_attr_escape(ws.blocked_address);
  } else if (k == "password_not_set") {
    if (!web_password_set(ws.setting(sid::http_pass))) out = get_web_text(893);
    else if (!web_password_set(ws.setting(sid::admin_mode_password))) out = get_web_text(898);
  } else if (k == "hidden_tag") {
    if (ws.token_required())
      out = "<input type=\"hidden\" value=\"" + ws.hidden_tag + "\" name=\"hidden_tag\" class=\"input\">";
  } else if (k == "hidden_tag_qs") {
    if (ws.token_required()) out = "&hidden_tag=" + ws.hidden_tag;
  } else if (k == "text_direction") {
    out = web_language_is_rtl(ws.store()) ? str("dir=\"rtl\"") : str("dir=\"ltr\"");
  } else if (k == "img-corner-gif") {
    out = corner_image(c.word(1), web_language_is_rtl(ws.store()));
  } else if (k == "bif") {
    out = menu_mark(ws, c.word(2), c.word(1) == ws.page);
  } else if (k == "bil") {
    out = menu_mark(ws, c.word(2), c.word(1).is_number() && c.word(1).to_int(-1) == ws.line_index);
  } else if (k == "variable") {
    out = html_attr_escape(ws.form_field_value(line_name(ws, c.word(1))));
  } else if (k == "title") {
    page_title = label_text(ws, line_name(ws, c.word(1)));
  } else if (k == "readtitle") {
    out = html_attr_escape(page_title);
  } else if (k == "help") {
    out = help_link_html(ws, c.word(1));
  } else if (k == "link_to_manual") {
    out = str("<a href=\"") + kManualBase + "qelt456\">" + html_attr_escape(get_web_text(46)) + "</a>\r\n";
  } else if (k == "advertisement_url") {
    out = advertisement_url(ws);
  } else if (k == "leftnav_menu") {
    out = leftnav_menu(ws);
  } else {
    return false;
  }
  return true;
}
