#pragma once
// The web server's links to the running phone: the objects its pages read
// and drive, and the phone's own statistics.

#include "webserver/web_host.h"

class phone;

class phone_web_host : public web_host {
 public:
  explicit phone_web_host(phone& ph) : ph_(ph) {}
  str statistics() override;

 private:
  phone& ph_;
};

// The links of the phone's web server. Called while the phone is being
// built: it only takes references, the objects are used later.
webserver_links web_server_links(phone& ph);
