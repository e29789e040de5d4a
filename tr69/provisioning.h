#pragma once
// Provisioning: the list of settings files to fetch, the upload queue and
// the URL replacements.

#include "core/list.h"
#include "core/str.h"
#include "core/uri.h"

enum class UploadType : int {
  tmp, moh, defaults, gui_xml_state_conference, gui_xml_state_details, gui_xml_state_holding,
  gui_xml_state_settings, gui_xml_addperson, gui_xml_contactlist, gui_xml_state_multicast,
  gui_xml_state_multicast_file, gui_xml_state_status_message_file, gui_xml_call_lists_file,
  gui_xml_call_lists_list_file, gui_xml_contact_pool, gui_xml_message_file,
  gui_xml_call_lists_details, gui_xml_edit_user, gui_xml_templates, gui_xml_presence,
  gui_xml_broadsoft_acd_state_chooser, gui_xml_decision, gui_xml_pkeys, gui, font, web,
  certificates, parammap, MaxUploadType, End
};
// The value of a name (case ignored); End for an empty or unknown text.
UploadType upload_type_from_string(const str& text);

// Settings files still to fetch; each batch ends with the end marker.
list<WebUri>& provisioning_fetch_list();
const WebUri& provisioning_fetch_end_marker();
bool ProvisioningReplacements(WebUri& url, int flag);
void AddToUploadList(const WebUri& url, UploadType type);
// Number of files still waiting to be uploaded.
int upload_list_length();
