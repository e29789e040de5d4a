#pragma once
// Provisioning: the list of settings files to fetch, the upload queue and
// the URL replacements.

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "settings/upload_type.h"

// The value of a name (case ignored); End for an empty or unknown text.
UploadType upload_type_from_string(const str& text);

// Settings files still to fetch; each batch ends with the end marker.
list<WebUri>& provisioning_fetch_list();
const WebUri& provisioning_fetch_end_marker();
bool ProvisioningReplacements(WebUri& url, int flag);
void AddToUploadList(const WebUri& url, UploadType type);
// Number of files still waiting to be uploaded.
int upload_list_length();
