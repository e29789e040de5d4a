#pragma once
// One SIP name-address (From, To, Contact, Route, Record-Route,
// P-Asserted-Identity): display name, URI and header parameters, with the
// tag kept apart.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

// How a display name is written: a quoted string with its quotes and
// backslashes escaped, or percent-encoded within the quotes (the phone's
// encode_display_name setting: the stack hands its choice to each call).
enum class display_name_coding { quoted, encoded };

class from_to_spec {
 public:
  str text;       // the text last assigned, or the one normalize() rebuilt
  str display;    // without quotes and escapes
  str uri;
  str tag;
  str address;    // scheme ":" [user "@"] host; scheme "sip" when none
  list<name_value> params;  // other parameters; quoted values keep quotes
  int name_addr_form = 1;

  from_to_spec() = default;
  explicit from_to_spec(const str& value) { *this = value; }
  from_to_spec& operator=(const str& value);

  // Splits a name-address; true when in name-addr form. With keep_bare_uri
  // a URI without angle brackets is never cut at ";".
  static bool parse(const str& text, str& display, str& uri, str& params, bool keep_bare_uri);

  // Header text with angle brackets.
  str to_string(display_name_coding names = display_name_coding::quoted) const;
  // Header text as From and To are written: bare when assigned bare.
  str content(display_name_coding names = display_name_coding::quoted) const;
  // to_string() and content(), appended to out.
  void append_to(str& out, display_name_coding names = display_name_coding::quoted) const;
  void append_content_to(str& out, display_name_coding names = display_name_coding::quoted) const;
  void normalize(display_name_coding names = display_name_coding::quoted);
  void clear();
  void remove_tag(display_name_coding names = display_name_coding::quoted);
  void set_param(const str& name, const str& value);
  str get_param(const str& name) const;
  void remove_param(const str& name, display_name_coding names = display_name_coding::quoted);
};
