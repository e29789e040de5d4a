// The TLS engine's alert for a refused certificate, shown by the GUI.

#include "gui/gui.h"
#include "phone/lower_hosts.h"
#include "settings/language.h"

std::function<void()> unknown_certificate_alert(gui_object& gui) {
  return [&gui] {
    gui.show_message(get_text(lang_tls_unknown_certificate_alert_title), get_text(lang_tls_unknown_certificate_alert),
                     0, 0);
  };
}
