#pragma once
// url: one URI (scheme:user:password@host:port;params?headers) kept as
// text and split into components when one is first needed.

#include "core/list.h"
#include "core/smap.h"
#include "core/str.h"

class url {
 public:
  str text;
  int dirty = 0;     // text set since the last parse
  int modified = 0;  // a component changed since the last rebuild
  str scheme;
  str user;
  str password;
  str host;
  str port;
  list<name_value> params;
  list<name_value> headers;

  // Characters left unescaped in user and password, parameters and headers.
  static const char* const user_chars;
  static const char* const param_chars;
  static const char* const header_chars;
  static const char* const placeholder_prefix;  // "{x-qelt-"

  url() = default;
  explicit url(const str& t) : text(t), dirty(1) {}
  url(const str& scheme_text, const str& user_text, const str& host_text, const str& port_text);
  url& operator=(const str& t);

  // Parses when dirty.
  void update();
  str get_param(const str& name);
  bool has_param(const str& name);
  str get_header(const str& name);
  void set_param(const str& name, const str& value);
  void set_header(const str& name, const str& value);
  void clear();
  str to_string();
  bool empty() { return to_string().empty(); }
  // RFC 3261 URI comparison.
  bool operator==(url& other);

  // Every byte outside the set as "%XX"; placeholders are copied as they
  // are.
  static str escape(const str& t, const char* set);
  // "%" and two hex digits become the byte; "%00" and "%" without two hex
  // digits stay as written.
  static void unescape(str& t);

 private:
  void parse();
};
