// Date texts, the ticker step and the address forms.

#include "gui/base/text_forms.h"

#include <cstdint>

#include "core/sip_text.h"
#include "core/timeutil.h"

namespace {

// Builds clock and date texts, turns a ticker text by one character and reduces SIP addresses to
// plain forms. Address text goes through parse_contact, which separates the address from a display
// name, then through parse_sip_url for user, host and port; the other pieces are dropped. Only the
// date formatter keeps state between calls, a copy of its last result.
void split_address(const str& text, str& user, str& host, str& port) {
  str display, address, params, scheme, uri_params, headers;
  parse_contact(text, display, address, params, false);
  parse_sip_url(address, scheme, user, host, port, uri_params, headers);
}

}  // namespace

namespace gui_text {

void format_date_time(str& time_text, str& date_text, int64_t local_secs, bool us_date, bool clock_24) {
  // The texts change once a minute: the last ones are kept with their minute and forms.
  struct kept_texts {
    int64_t minute = INT64_MIN;
    bool us_date = false;
    bool clock_24 = false;
    str time_text;
    str date_text;
  };
  static kept_texts kept;
  // Division truncates toward zero, so a negative remainder takes off one more to round down: -1
  // gives minute -1 rather than 0, and -60 also gives -1.
  const int64_t minute_of = local_secs / 60 - (local_secs % 60 < 0 ? 1 : 0);
  if (kept.minute == minute_of && kept.us_date == us_date && kept.clock_24 == clock_24) {
    time_text = kept.time_text;
    date_text = kept.date_text;
    return;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  time_split(local_secs, year, month, day, hour, minute, second);
  ++month;
  if (us_date) date_text = str::format("%d/%d/%d", month, day, year);
  else date_text = str::format("%d.%d.%d", day, month, year);
  if (clock_24) {
    time_text = str(" ") + str(hour, 2) + ":" + str(minute, 2);
  } else {
    // Hours 0 and 12 both show as 12 and hour 13 as 1, so five past midnight reads 12:05AM.
    int h12 = hour % 12 == 0 ? 12 : hour % 12;
    time_text = str(" ") + str(h12, 0) + ":" + str(minute, 2) + (hour < 12 ? "AM" : "PM");
  }
  kept = kept_texts{minute_of, us_date, clock_24, time_text, date_text};
}

str ticker_step(const str& text) {
  str ucs2 = text.utf8_to_ucs2();
  // UCS-2 has two bytes a character, so below four bytes there is nothing to turn; abc becomes
  // bca.
  if (ucs2.length() < 4) return text;
  return (ucs2.substr(2) + ucs2.left(2)).ucs2_to_utf8();
}

str join_uri_parts(const str& user, const str& host_in, const str& port) {
  str host = host_in;
  // The port joins the host before the user does, so host h and port 5060 follow the @ as h:5060.
  if (!port.empty()) host = host.empty() ? port : host + ":" + port;
  if (!user.empty() && !host.empty()) return user + "@" + host;
  if (!user.empty()) return user;
  return host;
}

str normalize_uri(const str& uri) {
  str user, host, port;
  split_address(uri, user, host, port);
  return join_uri_parts(user, host, port);
}

str uri_user_or_host(const str& uri) {
  str user, host, port;
  split_address(uri, user, host, port);
  return !user.empty() ? user : host;
}

str sip_uri_of(const str& party) {
  str display, uri, params;
  parse_contact(party, display, uri, params, false);
  return uri.empty() ? party : uri;
}

}  // namespace gui_text
