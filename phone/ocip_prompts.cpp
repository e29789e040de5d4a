// The OCI-P client's error messages and credential prompts, shown by the
// GUI.

#include "gui/gui.h"
#include "phone/lower_hosts.h"

void phone_ocip_prompts::show_error(const str& text) { gui_.show_message(str("OCI-P"), text, 4000, 0); }

void phone_ocip_prompts::request_credentials(ocip_client& client, const str& user, const str& password) {
  gui_.edit_component().request_user_and_password(&ocip_client::on_credentials, &client, user, password, str("Ocip"));
}
