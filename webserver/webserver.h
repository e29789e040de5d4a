#pragma once
// The web server. Only what the settings store uses is declared so far.

#include "core/str.h"

class webserver {
 public:
  // 0 http, 1 https, 2 both, 3 off.
  int type = 2;
  void init();
  void listen_http(const str& port);
  void listen_https(const str& port);
  // Counts for the memory statistics page, CR LF after each line.
  str statistics() const;
};

str html_escape(const str& text, bool flag);
