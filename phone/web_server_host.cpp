#include "phone/web_server_host.h"

#include "phone/phone.h"
#include "phone/startup.h"

str phone_web_host::statistics() { return ph_.statistics(); }

webserver_links web_server_links(phone& ph) {
  return webserver_links{.store = ph.set,
                         .gui = ph.web_gui.view(),
                         .sip = ph.sip,
                         .media = ph.media,
                         .dns = ph.dns,
                         .xcap = ph.xcap,
                         .ocip = ph.ocip,
                         .csta = ph.csta,
                         .replacement_plan = ph.replacement_plan,
                         .cwmp = ph.tr69_client,
                         .host = ph.web_glue,
                         .html_dir = html_dir};
}
