// The dialling rule and the phone-book table rows of the pages.

#include "core/encode.h"
#include "core/pending.h"
#include "gui/gui_object.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "webserver/web_private.h"

bool webserver::dialing_allowed() {
  const str value = web_setting(sid::dial_from_wui);
  if (value == "admin_only") return web_gui().admin_mode;
  return parse_bool(value, true);
}

str webserver::address_book_row(int& row, const str& display, const str& number, const str& type,
                              const str& identity, const str& index) {
  str out = row ? str("<tr bgcolor=\"#d6dff5\">") : str("<tr>");
  row = !row;
  for (const str* cell : {&display, &number, &type, &identity})
    out += "<td class=\"form\">" + html_attr_escape(*cell) + "</td>";
  const str i = url_encode(index, true);
  const str n = url_encode(number, true);
  const str tag = web_token_required() ? "&amp;hidden_tag=" + hidden_tag : str();
  out += "<td class=\"form\"><a href=\"adr.htm?nameedit=" + i + tag + "\">" + html_attr_escape(get_web_text(51)) +
         "</a></td>";
  out += "<td class=\"form\"><a href=\"adr.htm?namedel=" + i + tag + "\">" + html_attr_escape(get_web_text(52)) +
         "</a></td>";
  if (dialing_allowed())
    out += "<td class=\"form\"><a href=\"adr.htm?adrnumber=" + n + tag +
           "\"><img src=\"img/telephone.gif\" width=\"12\" height=\"12\" border=\"0\" alt=\"dial\"></a></td>";
  out += "</tr>\n";
  return out;
}
