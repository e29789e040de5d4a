#pragma once
// The kinds of file a settings document may ask the phone to fetch.

enum class UploadType : int {
  tmp, moh, defaults, gui_xml_state_conference, gui_xml_state_details, gui_xml_state_holding,
  gui_xml_state_settings, gui_xml_addperson, gui_xml_contactlist, gui_xml_state_multicast,
  gui_xml_state_multicast_file, gui_xml_state_status_message_file, gui_xml_call_lists_file,
  gui_xml_call_lists_list_file, gui_xml_contact_pool, gui_xml_message_file,
  gui_xml_call_lists_details, gui_xml_edit_user, gui_xml_templates, gui_xml_presence,
  gui_xml_broadsoft_acd_state_chooser, gui_xml_decision, gui_xml_pkeys, gui, font, web,
  certificates, parammap, MaxUploadType, End
};
