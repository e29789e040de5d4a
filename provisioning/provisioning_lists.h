#pragma once
// Provisioning: the list of settings files to fetch, the upload queue and
// the URL replacements.

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"
#include "settings/upload_type.h"

// The value of a name (case ignored); End for an empty or unknown text.
UploadType upload_type_from_string(const str& text);

class provisioning_host;

// The end marker each batch of settings files to fetch ends with.
const WebUri& provisioning_fetch_end_marker();
// The URL's placeholders replaced from the host's provisioning source and
// settings; false when one could not be replaced.
bool ProvisioningReplacements(provisioning_host& host, WebUri& url, int flag);
void AddToUploadList(const WebUri& url, UploadType type);
// Number of files still waiting to be uploaded.
int upload_list_length();
