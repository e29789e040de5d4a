// May the web interface place calls.

#include "settings/settings.h"
#include "webserver/web_private.h"

bool webserver::dialing_allowed() {
  const str value = setting(sid::dial_from_wui);
  if (value == "admin_only") return device().admin_mode();
  return parse_bool(value, true);
}
