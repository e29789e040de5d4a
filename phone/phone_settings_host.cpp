// The settings store's host on the phone: each request goes to the
// subsystem that owns it; and the start-up application of the loaded
// configuration.

#include "core/log.h"
#include "device/media_interface.h"
#include "fkeys/fkey_definition.h"
#include "gui/base/status_messages.h"
#include "phone/phone.h"
#include "phone/settings_wiring.h"
#include "provisioning/provisioning_lists.h"
#include "sip/codecs/codec_lists.h"
#include "sip/sip_interface.h"
#include "tls/certificates.h"
#include "gui/lists/call_list_screens.h"
#include "webserver/webserver.h"
#include "xml/xml_tree.h"

namespace {

constexpr unsigned kMaxCallbackSecs = 1209600;

bool in_group(int id, int first, int last) { return id >= first && id <= last; }

}  // namespace

unsigned settings_timer_secs(unsigned secs) {
  if (secs > kMaxCallbackSecs) {
    log_printf(LOG_FATAL, LOG_MOD_SETTINGS, "Time of %u is too long for a callback, limit it to %u\n", secs,
               kMaxCallbackSecs);
    return kMaxCallbackSecs;
  }
  return secs;
}

list<str> setting_words(const str& text) { return text.tokenize(" ", str(), true); }

bool phone_settings_host::send_lid_request(const str& words, int setting_id) {
  return send_lpcp_request(words, setting_id);
}

bool phone_settings_host::set_uboot_env(const str& name, const str& value) { return ::set_uboot_env(name, value); }

void phone_settings_host::reboot(int delay_ms) { ph_.reboot(delay_ms); }

void phone_settings_host::apply_initially(settings& set) {
  phone& ph = ph_;
  gui_object& g = ph.gui;
  ph.dns.set_keep_empty_answers(true);
  ph.phone_state_conditions.Reload();
  ph.csta_disabled = !set.get_bool(sid::csta_control, -1);
  ph.csta.set_disabled(ph.csta_disabled != 0);

  str v;
  if (!(v = set.get_value(sid::syslog_server)).empty()) ph.syslog.setServer(v, set.address_mode);
  if (!(v = set.get_value(sid::eth_net)).empty()) ph.send_ethernet_speed("0", v);
  if (!(v = set.get_value(sid::eth_pc)).empty()) ph.send_ethernet_speed("1", v);
  if (!(v = set.get_value(sid::tone_scheme)).empty()) g.audio_component().apply_tone_scheme(v);
  if (!(v = set.get_value(sid::display_method)).empty()) g.apply_display_method(v);
  if (!(v = set.get_value(sid::contrast)).empty()) g.screens_component().set_contrast(v.to_int(0));
  if (!(v = set.get_value(sid::timezone)).empty()) {
    g.screens_component().apply_timezone(v);
    g.screens_component().set_utc_offset(set.get_value(sid::utc_offset));
    g.screens_component().apply_dst(set.get_value(sid::dst));
  }
  if (!(v = set.get_value(sid::admin_mode)).empty()) g.web_commands_component().admin_mode = parse_bool(v, true);
  status_msgs_apply_show_directly(setting_words(set.get_value(sid::status_msgs_that_show_directly)));
  status_msgs_apply_important(setting_words(set.get_value(sid::status_msgs_that_are_important)));
  status_msgs_apply_essential(setting_words(set.get_value(sid::status_msgs_that_are_essential)));
  status_msgs_apply_blocked(setting_words(set.get_value(sid::status_msgs_that_are_blocked)));
  g.audio_component().ringer_script = g.audio_component().ringer_melody(0);
  int current = g.current_identity_number();
  if (current >= 1 && current <= kIdentityCount && g.identities_component().identity_is_usable(current))
    g.action_urls_component().send_action_url(set.get_bool(aid::dnd_mode, current) ? "dnd_on" : "dnd_off", str(),
                                              str());
  send_lid_request("WIRELESS_HS_IDLE_TIMER", sid::headset_cmd_pause);
  send_lid_request("RTCP", sid::support_rtcp);
  send_lid_request("RTP_KEEPALIVE", sid::rtp_keepalive);
  send_lid_request("HANDSFREE_ROOMTYPE", sid::handsfree_mode);
  ph.media.AllowRtpOnMute(set.get_bool(sid::allow_rtp_on_mute, -1));
  if (!(v = set.get_value(sid::logon_wizard)).empty()) g.screens_component().logon_wizard_enabled = parse_bool(v, true);
  if (!(v = set.get_value(sid::auto_logoff_time)).empty()) {
    int minutes = v.to_int(0);
    if (minutes < 1) {
      g.screens_component().auto_logoff_timer.stop();
    } else if (g.state_machine().state == gui_state::idle) {
      unsigned secs = settings_timer_secs(static_cast<unsigned>(minutes) * 60u);
      g.screens_component().auto_logoff_timer.start(
          "settings/settings", __LINE__, __func__, static_cast<int>(secs * 1000),
          gui_screens::unregister_all_identities, 0, &g.screens_component(), nullptr);
    }
  }
  g.screens_component().set_settings_refresh(set.get_value(sid::settings_refresh_timer));
  if (!(v = set.get_value(sid::sip_tracing)).empty()) ph.sip.sip_tracing = parse_bool(v, true);
  if (!(v = set.get_value(sid::flood_tracing)).empty()) ph.sip.flood_tracing = parse_bool(v, true);
  ph.web.init();
  if (set.get_bool(sid::multicast_listen, -1)) {
    ph.sip.close_multicast_ports();
    ph.sip.open_multicast_ports();
  }
  if (set.get_bool(sid::tcp_listen, -1)) ph.sip.allocate_tcp_listener();
  ph.ntp.set_server(set.get_value(sid::ntp_server));
  if (g.phonebook_component().tbook_entries.empty()) g.phonebook_component().tbook_reload();
  g.setup_language(true, true, true);
  g.call_features_component().update_redirection_state();
  g.call_features_component().update_dnd_state();
  for (int k = 0; k <= 11; ++k) g.fkey_actions_component().SetupKey(k, 0);
  g.fkey_actions_component().subscribe_expansion_keys(1);
  for (int k = 138; k <= 178; ++k) {
    if (k <= 141)
      g.fkey_actions_component().SetupKey(k - 138, 4);
    else if (k <= 147)
      g.fkey_actions_component().SetupKey(k - 142, 2);
    else if (k <= 159)
      g.fkey_actions_component().SetupKey(k - 148, 3);
    else if (k <= 166)
      g.fkey_actions_component().SetupKey(k - 160, 5);
    else
      g.fkey_actions_component().SetupKey(k - 167, 6);
  }
  g.identities_component().init_regex_dialplan();
  ph.sip.register_identities(str(), true, set.get_value(sid::retry_after_failed_register).contains(",", true));
  g.audio_component().set_synth_mode(20, 0, false);
  for (int n = 1; n <= kIdentityCount; ++n)
    g.identities_component().identities[n - 1].no_auto_logoff =
        parse_bool(set.get_array_value(aid::user_no_auto_logoff, n), true);
}

bool phone_settings_host::file_values_apply_now() {
  return ph_.tr69_client.tr69_settings_pending || ph_.gui.screens_component().notify_settings_pending;
}

bool phone_settings_host::wizard_running() { return ph_.gui.state_machine().state == gui_state::wizard; }

int phone_settings_host::current_identity() { return ph_.gui.current_identity_number(); }

void phone_settings_host::switch_identity(int direction) { ph_.gui.identities_component().switch_identity(direction); }

void phone_settings_host::identity_settings_changed(int identity) {
  ph_.gui.identities_component().on_identity_settings_changed(identity);
}

// Before a key setting changes, the event subscription of the key's old
// definition may have to end.
void phone_settings_host::key_setting_written(int id, int index, bool is_array, const str& value) {
  int group = -1;
  int key = 0;
  if (!is_array) {
    if (in_group(id, sid::idle_ok_key_action, sid::idle_right_key_action)) {
      group = 2;
      key = id - sid::idle_ok_key_action;
    } else if (in_group(id, sid::dkey_record, sid::dkey_dnd)) {
      group = 3;
      key = id - sid::dkey_record;
    } else if (in_group(id, sid::gui_fkey1, sid::gui_fkey4)) {
      group = 4;
      key = id - sid::gui_fkey1;
    }
  } else if (id == aid::fkey || id == aid::fkey_context) {
    group = 0;
    key = index;
  } else if (id == 122 || id == 123) {
    group = 1;
    key = index;
  } else if (id == aid::general_purpose_xml_descriptions) {
    group = 5;
    key = index;
  } else if (id == aid::user_event_list_uri) {
    group = 6;
    key = index - 1;
  }
  if (group < 0) return;
  gui_object& gui = ph_.gui;
  settings& set = ph_.set;
  str text = value;
  int identity = 0;
  if (is_array && (id == aid::fkey_context || id == 123)) {
    text = gui.keys_component().fkey_setting_text(key, group);
    int n = value.to_int(0);
    identity = n >= 1 && n <= kIdentityCount ? n : 0;
  } else if (group <= 1) {
    identity = gui.fkey_actions_component().fkey_identity(key, group);
  }
  int current = gui.current_identity_number();
  if (identity == 0) identity = current;
  str type = set.get_array_value(aid::user_server_type, identity);
  bool event_list = (type == "broadsoft" || type == "metaswitch") &&
                    !set.get_array_value(aid::user_event_list_uri, identity).empty();
  FkeyDefinition definition(1);
  definition.Load(text, identity, current, event_list, gui.dialing_component().key_definitions());
  gui.fkey_actions_component().release_key_subscription(definition, gui.keys_component().get_fkey(key, group));
}

void phone_settings_host::system_time_set() {
  ph_.gui.screens_component().set_utc_offset(ph_.set.get_value(sid::utc_offset));
  ph_.gui.screens_component().apply_dst(ph_.set.get_value(sid::dst));
}

str phone_settings_host::sip_host_of(const str& address) {
  sip_url_parts url;
  parse_sip_url(address, url);
  return url.host;
}

void phone_settings_host::reset_codec_priority_lists() { ::reset_codec_priority_lists(ph_.set, 257); }

void phone_settings_host::reset_certificates() { tls::ResetCertificates(); }

void phone_settings_host::clear_call_lists() { ph_.gui.call_list_screen().ClearLists(); }

str phone_settings_host::html_escape(const str& text, bool encode_plus) { return ::html_escape(text, encode_plus); }

bool phone_settings_host::taking_over_forwarding() { return ph_.sip.applying_server_state; }

void phone_settings_host::set_forwarding(const str& type, const str& number, bool active, const str& time) {
  ph_.sip.set_forwarding_csta(type, number, active, time);
}

void phone_settings_host::send_action_url(const str& event) {
  ph_.gui.action_urls_component().send_action_url(event, str(), str());
}

list<tbook_entry>* phone_settings_host::phone_book() { return &ph_.gui.phonebook_component().tbook_entries; }
void phone_settings_host::tbook_load() { ph_.gui.phonebook_component().tbook_reload(); }
void phone_settings_host::tbook_delete_all() { ph_.gui.phonebook_component().tbook_delete_all(); }
void phone_settings_host::tbook_straiten() { ph_.gui.phonebook_component().tbook_straiten(); }
int phone_settings_host::tbook_free_id() { return ph_.gui.phonebook_component().tbook_free_id(); }
list<tbook_entry>::iterator phone_settings_host::tbook_find_by_id(int id) {
  return ph_.gui.phonebook_component().tbook_find_by_id(id);
}
void phone_settings_host::tbook_normalize_group(str& type, str& group) {
  ph_.gui.phonebook_component().tbook_normalize_group(type, group);
}

dialplan_template* phone_settings_host::dialplan_slots() { return ph_.gui.dialing_component().dialplan; }
void phone_settings_host::clear_dialplan() { ph_.gui.dialing_component().clear_dialplan(); }

list<str>* phone_settings_host::language_names(bool gui) {
  return gui ? &ph_.gui.screens_component().gui_languages : &ph_.gui.screens_component().web_languages;
}
list<str>* phone_settings_host::language_urls(bool gui) {
  return gui ? &ph_.gui.screens_component().gui_language_urls : &ph_.gui.screens_component().web_language_urls;
}
void phone_settings_host::set_language_count(bool gui, int count) {
  (gui ? ph_.gui.screens_component().gui_language_count : ph_.gui.screens_component().web_language_count) = count;
}
void phone_settings_host::languages_added() { ph_.gui.screens_component().languages_changed = 1; }
int phone_settings_host::gui_language_index() { return ph_.gui.screens_component().gui_language_index; }

list<presence_activity>* phone_settings_host::presence_activities() { return &ph_.sip.activities; }
list<presence_role>* phone_settings_host::presence_roles() { return &ph_.sip.roles; }

str phone_settings_host::read_replacement_plan(xml_tree& root) {
  ph_.replacement_plan.Parse(root);
  return replacement_plan_xml();
}
str phone_settings_host::replacement_plan_xml() { return ph_.replacement_plan.ToXml().ToString(false); }

list<WebUri>* phone_settings_host::provisioning_fetch_list() { return &ph_.provisioning.queue; }
WebUri phone_settings_host::provisioning_fetch_end_marker() { return ::provisioning_fetch_end_marker(); }
bool phone_settings_host::provisioning_replacements(WebUri& url, int flag) {
  return ProvisioningReplacements(ph_.gui, url, flag);
}
UploadType phone_settings_host::upload_type(const str& text) { return upload_type_from_string(text); }
void phone_settings_host::add_upload(const WebUri& url, UploadType type) { AddToUploadList(url, type); }
