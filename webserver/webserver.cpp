#include "webserver/webserver.h"

#include "core/pending.h"

void webserver::init() { PENDING("webserver::init"); }
void webserver::listen_http(const str&) { PENDING("webserver::listen_http"); }
void webserver::listen_https(const str&) { PENDING("webserver::listen_https"); }
str html_escape(const str& text, bool) {
  PENDING("html_escape");
  return text;
}
