#pragma once
// The firmware update service of a unified-communications installation:
// asked over HTTPS whether new firmware exists for this phone.

#include "core/str.h"
#include "core/uri.h"

namespace ProvUtils {

// Asks the service of the phone's DNS domain; 1 when a request was sent.
int UcLookUpFirmwareUpdateViaDNS(bool show_result);
// 1 when the request was queued.
int UcSendFirmwareUpdateAvailableRequest(const str& url, const str& user_id, const str& user, const str& password,
                                         int internal, int do_not_check_gui_state, int show_result);
void UcFirmwareUpdateAvailableResponseReceived(const WebUri& url, const str& tag, int code, const str& body);

}  // namespace ProvUtils

// The request body for the user id.
str update_available_request_text(const str& user_id);
