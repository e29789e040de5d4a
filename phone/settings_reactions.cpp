// What the phone's subsystems do when a setting changes: each handler is
// registered for the settings it acts on, in the order the effects of one
// change follow each other.

#include "Common/dns/dns_resolver.h"
#include "core/log.h"
#include "device/media_interface.h"
#include "gui/base/status_messages.h"
#include "phone/phone.h"
#include "phone/settings_wiring.h"
#include "settings/adapters.h"
#include "sip/sip_interface.h"
#include "tr69/param_parser.h"

namespace {

void start_keyboard_lock_timer(settings& set, gui_object& gui) {
  unsigned secs = static_cast<unsigned>(set.get_value(sid::keyboard_lock_timeout).to_int(0));
  unsigned cut = settings_timer_secs(secs);
  gui.keys_component().keyboard_lock_timer.start("settings/settings", __LINE__, __func__, static_cast<int>(cut * 1000),
                                                 gui_keys::keyboard_lock_due, 0, &gui.keys_component(),
                                                 reinterpret_cast<void*>(static_cast<uintptr_t>(secs)));
}

void on_changes(settings& set, std::initializer_list<int> ids, const settings::change_handler& handler) {
  for (int id : ids) set.on_change(id, handler);
}

void on_array_changes(settings& set, std::initializer_list<int> ids, const settings::array_change_handler& h) {
  for (int id : ids) set.on_array_change(id, h);
}

// The GUI's settings: flags it keeps, its screen, keys and identities.
void watch_gui_settings(phone& ph) {
  settings& set = ph.set;
  gui_object& g = ph.gui;
  set.on_change(sid::logon_wizard, [&g](settings&, int, const str& v) {
    g.screens_component().logon_wizard_enabled = parse_bool(v, false);
  });
  set.on_change(sid::use_backlight, [&g](settings&, int, const str&) { g.display_component().set_display_light(0); });
  set.on_change(sid::keyboard_lock_timeout, [&g](settings& s, int, const str& v) {
    if (s.get_bool(sid::enable_keyboard_lock, -1) && v.to_int(0) != 0) start_keyboard_lock_timer(s, g);
  });
  set.on_change(sid::keyboard_lock, [&g](settings& s, int, const str& v) {
    if (s.get_bool(sid::enable_keyboard_lock, -1) && !parse_bool(v, false) &&
        s.get_value(sid::keyboard_lock_timeout).to_int(0) != 0)
      start_keyboard_lock_timer(s, g);
    g.state_machine().DisplayState(false, 0);
  });
  set.on_change(sid::keyboard_lock_pw, [&g](settings&, int, const str&) { g.keys_component().pin_tries = 0; });
  on_changes(set, {sid::language, sid::web_language}, [&g](settings&, int id, const str&) {
    g.setup_language(id == sid::language, id == sid::web_language, false);
  });
  set.on_change(sid::tone_scheme, [&g](settings&, int, const str& v) { g.audio_component().apply_tone_scheme(v); });
  set.on_change(sid::timezone, [&g](settings& s, int, const str&) {
    g.screens_component().apply_timezone(s.get_value(sid::timezone));
    g.screens_component().set_utc_offset(s.get_value(sid::utc_offset));
    g.screens_component().apply_dst(s.get_value(sid::dst));
  });
  set.on_change(sid::contrast, [&g](settings& s, int, const str&) {
    g.screens_component().set_contrast(s.get_value(sid::contrast).to_int(0));
  });
  set.on_change(sid::admin_mode,
                [&g](settings&, int, const str& v) { g.web_commands_component().admin_mode = parse_bool(v, false); });
  set.on_change(sid::status_msgs_that_show_directly,
                [](settings&, int, const str& v) { status_msgs_apply_show_directly(setting_words(v)); });
  set.on_change(sid::status_msgs_that_are_important,
                [](settings&, int, const str& v) { status_msgs_apply_important(setting_words(v)); });
  set.on_change(sid::status_msgs_that_are_blocked,
                [](settings&, int, const str& v) { status_msgs_apply_blocked(setting_words(v)); });
  set.on_change(sid::status_msgs_that_are_essential,
                [](settings&, int, const str& v) { status_msgs_apply_essential(setting_words(v)); });
  set.on_change(sid::display_method, [&g](settings&, int, const str& v) { g.apply_display_method(v); });
  set.on_change(sid::settings_refresh_timer,
                [&g](settings&, int, const str& v) { g.screens_component().set_settings_refresh(v); });
  set.on_change(sid::call_states_when_knocking, [&g](settings&, int, const str& v) {
    g.calls_component().knocking_call_states = gui_calls::call_states_from_names(v);
  });
  for (int id = sid::gui_fkey1; id <= sid::gui_fkey4; ++id)
    set.on_change(id,
                  [&g](settings&, int i, const str&) { g.fkey_actions_component().SetupKey(i - sid::gui_fkey1, 4); });
  for (int id = sid::idle_ok_key_action; id <= sid::idle_right_key_action; ++id)
    set.on_change(id, [&g](settings&, int i, const str&) {
      g.fkey_actions_component().SetupKey(i - sid::idle_ok_key_action, 2);
    });
  for (int id = sid::dkey_record; id <= sid::dkey_dnd; ++id)
    set.on_change(id,
                  [&g](settings&, int i, const str&) { g.fkey_actions_component().SetupKey(i - sid::dkey_record, 3); });
  on_changes(set,
             {sid::redirect_number, sid::redirect_allways, sid::redirect_busy_number, sid::redirect_on_busy,
              sid::redirect_time, sid::redirect_time_number, sid::redirect_on_timeout},
             [&g](settings&, int, const str&) { g.call_features_component().update_redirection_state(); });
  on_changes(set, {sid::scroll_text_interval, sid::scroll_text_wait_multiplier}, [&g](settings&, int, const str&) {
    if (!g.selection_list.ticker_running()) return;
    g.selection_list.reset_ticker();
    g.selection_list.draw(false);
  });
  set.on_change(sid::show_clock, [&g](settings&, int, const str&) { g.state_machine().DisplayState(false, true); });

  set.on_array_change(aid::fkey,
                      [&g](settings&, int, int index, const str&) { g.fkey_actions_component().SetupKey(index, 0); });
  set.on_array_change(aid::general_purpose_xml_descriptions,
                      [&g](settings&, int, int index, const str&) { g.fkey_actions_component().SetupKey(index, 5); });
  set.on_array_change(aid::user_event_list_uri, [&g](settings&, int, int index, const str&) {
    g.fkey_actions_component().SetupKey(index - 1, 6);
  });
  set.on_array_change(aid::user_xml_screen_url, [&g](settings&, int, int index, const str& v) {
    g.identities_component().set_identity_display_text(index - 1, v);
  });
  set.on_array_change(aid::user_pic, [&g](settings& s, int, int index, const str& v) {
    WebUri own = g.identity_photo_uri(index);
    bool tie = own.IsSet() && own == WebUri(v, true, true);
    s.set_array_value(aid::user_pic_tie_to_tbook, index, tie ? "on" : "off");
  });
  on_array_changes(set, {aid::user_dp_str, aid::user_dp_exp}, [&g](settings&, int id, int index, const str& v) {
    g.identities_component().set_identity_dialplan(id, index, v);
  });
  set.on_array_change(aid::dnd_mode, [&ph](settings& s, int, int index, const str& v) {
    ph.gui.call_features_component().update_dnd_state();
    if (ph.gui.identities_component().identity_is_usable(index) && s.get_bool(aid::dfks, index) &&
        !ph.sip.applying_server_state)
      ph.sip.set_do_not_disturb_csta(parse_bool(v, false), index - 1);
  });
  set.on_array_change(aid::user_no_auto_logoff, [&g](settings&, int, int index, const str& v) {
    if (index >= 1 && index <= kIdentityCount)
      g.identities_component().identities[index - 1].no_auto_logoff = parse_bool(v, true);
  });
  on_array_changes(
      set,
      {aid::redirect_identity_allways, aid::server_managed_fwd_all_state, aid::server_managed_fwd_all_nr,
       aid::server_managed_fwd_busy_state, aid::server_managed_fwd_busy_nr, aid::server_managed_fwd_time_state,
       aid::server_managed_fwd_time_nr, aid::server_managed_fwd_time_secs},
      [&g](settings&, int, int, const str&) { g.call_features_component().update_redirection_state(); });
}

// Ten multicast paging addresses, each on its own port of the stack; an
// address given twice keeps only the newer port.
void apply_multicast(settings& set, sip_interface& sip, int index, const str& value) {
  str port_name = str("mc_name") + str(index, 0);
  if (value.empty()) {
    sip.close_multicast_port(port_name);
    return;
  }
  for (int i = 1; i <= 10; ++i) {
    if (i == index) continue;
    if (set.get_array_value(aid::mc_address, i).equals(value, true)) {
      sip.close_multicast_port(str("mc_name") + str(i, 0));
      break;
    }
  }
  sip.close_multicast_port(port_name);
  str address, port;
  value.split_at(":", address, port);
  sip.open_multicast_port(port, address, port_name);
}

// The SIP stack's settings.
void watch_sip_settings(phone& ph) {
  settings& set = ph.set;
  sip_interface& sip = ph.sip;
  set.on_change(sid::sip_tracing, [&sip](settings&, int, const str& v) { sip.sip_tracing = parse_bool(v, false); });
  set.on_change(sid::flood_tracing, [&sip](settings&, int, const str& v) { sip.flood_tracing = parse_bool(v, false); });
  set.on_change(sid::multicast_listen, [&sip](settings&, int, const str&) {
    sip.close_multicast_ports();
    sip.open_multicast_ports();
  });
  set.on_change(sid::signaling_tos, [&sip](settings&, int, const str&) { sip.update_dscp(); });
  set.on_array_change(aid::mc_address,
                      [&sip](settings& s, int, int index, const str& v) { apply_multicast(s, sip, index, v); });
}

// The phone object's own settings and those of the services it owns.
void watch_phone_settings(phone& ph) {
  settings& set = ph.set;
  set.on_change(sid::active_line, [&ph](settings&, int, const str& v) {
    if (!v.empty()) ph.xcap.ActiveIdentityChanged(v.to_int(0) - 1);
  });
  set.on_change(sid::log_level, [&ph](settings& s, int, const str&) {
    ph.media.SetLogLevel(s.get_value(sid::log_level).to_int(LOG_NOTICE));
  });
  set.on_change(sid::syslog_server, [&ph](settings& s, int, const str& v) { ph.syslog.setServer(v, s.address_mode); });
  set.on_change(sid::csta_control, [&ph](settings&, int, const str& v) { ph.csta_disabled = !parse_bool(v, true); });
  set.on_change(sid::eth_net, [&ph](settings&, int, const str& v) { ph.send_ethernet_speed("0", v); });
  set.on_change(sid::eth_pc, [&ph](settings&, int, const str& v) { ph.send_ethernet_speed("1", v); });
  set.on_change(sid::webserver_type, [&ph](settings&, int, const str& v) {
    int type = 3;
    if (v == "http_https") type = 2;
    else if (v == "http") type = 0;
    else if (v == "https") type = 1;
    ph.web.access_mode = type;
  });
  set.on_change(sid::http_port, [&ph](settings&, int, const str& v) { ph.web.listen_http(v); });
  set.on_change(sid::https_port, [&ph](settings&, int, const str& v) { ph.web.listen_https(v); });
  set.on_change(sid::allow_rtp_on_mute, [&ph](settings& s, int, const str&) {
    ph.media.AllowRtpOnMute(s.get_bool(sid::allow_rtp_on_mute, -1));
  });
  set.on_change(sid::dns_cache_clear_timeout, [&ph](settings&, int, const str&) {
    int secs = 0;
    if (!get_dns_cache_clear_timeout(ph.set, secs)) secs = 0;
    ph.dns.update_cache_clear_timer(static_cast<unsigned>(secs));
  });
  on_changes(set, {sid::dns_server1, sid::dns_server2}, [&ph](settings&, int, const str&) { ph.apply_dns_servers(); });
  set.on_change(sid::ntp_server, [&ph](settings&, int, const str& v) { ph.ntp.set_server(v); });
  set.on_change(sid::keyboard_lock_emergency, [&ph](settings&, int, const str& v) { ph.emergency.set_numbers(v); });
  on_changes(set, {sid::contact_source_priority, sid::prioritise_pbx_number_lookup}, [&ph](settings& s, int, const str&) {
    ph.contacts.SetPriorities(s.get_value(sid::contact_source_priority), s.get_bool(sid::prioritise_pbx_number_lookup, -1));
  });
}

// After every change, once its reboot bookkeeping is done.
void watch_every_setting(phone& ph) {
  settings& set = ph.set;
  set.on_any_change([&ph](settings& s, int, const str&) {
    gui_object& g = ph.gui;
    if (g.screens_component().settings_refresh_due && s.get_bool(sid::auto_reboot_on_setting_change, -1) &&
        s.need_reboot_pending) {
      ph.sip.reboot_request(true, false);
      g.screens_component().settings_refresh_due = false;
    }
  });
  set.on_any_change([&ph](settings& s, int id, const str&) {
    if (s.get_bool(sid::tr69_use_acs, -1)) ph.tr69_client.params.parameter_changed(id);
  });
}

}  // namespace

void watch_settings(phone& ph) {
  settings& set = ph.set;
  // The function-key conditions read the LED settings: first, before any
  // other effect of their change.
  for (int id = 0; id < kScalarSettingCount; ++id)
    if (set.record(id).name.starts_with("led_", true))
      set.on_change(id, [&ph](settings&, int, const str&) { ph.phone_state_conditions.Reload(); });
  watch_gui_settings(ph);
  watch_sip_settings(ph);
  watch_phone_settings(ph);
  watch_every_setting(ph);
}
