#pragma once
// The firmware update service of a unified-communications installation:
// asked over HTTPS whether new firmware exists for this phone.

#include "core/str.h"
#include "core/uri.h"

class provisioning_host;
class webclient;

namespace ProvUtils {

// Asks the service of the phone's DNS domain through `client` (null: none,
// nothing is asked); 1 when a request was sent. The answer sets the host's
// pending update.
int UcLookUpFirmwareUpdateViaDNS(provisioning_host& host, webclient* client, bool show_result);
// 1 when the request was queued.
int UcSendFirmwareUpdateAvailableRequest(provisioning_host& host, webclient* client, const str& url,
                                         const str& user_id, const str& user, const str& password, int internal,
                                         int do_not_check_gui_state, int show_result);
void UcFirmwareUpdateAvailableResponseReceived(provisioning_host& host, const WebUri& url, const str& tag, int code,
                                               const str& body);

}  // namespace ProvUtils

// The request body for the user id, with the host's settings.
str update_available_request_text(const provisioning_host& host, const str& user_id);
