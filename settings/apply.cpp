// Side effects of changed settings and the start-up application of the
// loaded configuration.

#include "Common/dns/dns_resolver.h"
#include "Common/eventloop/ntp_client.h"
#include "Common/eventloop/syslog_client.h"
#include "contacts/contact_manager_registry.h"
#include "contacts/xcap_client.h"
#include "core/text_util.h"
#include "core/uri.h"
#include "fkeys/phone_state_conditions.h"
#include "gui/emergency_calls.h"
#include "gui/gui_object.h"
#include "gui/status_messages.h"
#include "phone/media_interface.h"
#include "phone/phone.h"
#include "sip/sip.h"
#include "sip/sip_interface.h"
#include "sip/codec_lists.h"
#include "settings/adapters.h"
#include "settings/settings.h"
#include "settings/settings_private.h"
#include "tr69/param_parser.h"
#include "webserver/webserver.h"

namespace {

// Host name of the maker's test SIP server.
const str kTestSipServer("sipgate.test.qelt.example");
// Built-in settings help address.
const str kBuiltInHelp("http://help.example.com/settings");

constexpr unsigned kMaxCallbackSecs = 1209600;

list<str> words_of(const str& text) { return text.tokenize(" ", str(), true); }

gui_object* gui() { return the_phone ? &the_phone->gui : nullptr; }

bool taking_over_forwarding() { return the_phone != nullptr && the_phone->sip.applying_server_state; }

unsigned limit_secs(unsigned secs) {
  if (secs > kMaxCallbackSecs) {
    log_printf(LOG_FATAL, LOG_MOD_SETTINGS, "Time of %u is too long for a callback, limit it to %u\n",
               secs, kMaxCallbackSecs);
    return kMaxCallbackSecs;
  }
  return secs;
}

void cyclic_store_fired(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* t = manager ? manager->Find(name) : nullptr;
  if (t != nullptr && t->data1 != nullptr) static_cast<settings*>(t->data1)->StoreToFlash();
}

void keyboard_lock_fired(void* a, void* b) {
  if (the_phone != nullptr) the_phone->gui.keyboard_lock_timeout(a, b);
}

void auto_logoff_fired(void* a, void* b) {
  if (the_phone != nullptr) the_phone->gui.unregister_all_identities(a, b);
}

// Words of a status list mapped between the phone-wide and the
// current-identity message names.
str map_status_words(const str& text, bool to_identity) {
  static const list<pair<str, str>> to_id = {
      {"PhoneHasVoiceMessages", "CurrentIdentityHasVoiceMessages"},
      {"PhoneHasTextMessages", "CurrentIdentityHasTextMessages"}};
  static const list<pair<str, str>> to_phone = {
      {"CurrentIdentityHasVoiceMessages", "PhoneHasVoiceMessages"},
      {"CurrentIdentityHasTextMessages", "PhoneHasTextMessages"}};
  const list<pair<str, str>>& map = to_identity ? to_id : to_phone;
  list<str> words = words_of(text);
  for (auto it = words.begin(); it.valid(); ++it) {
    str mapped;
    if (find_pair_value(map, *it, mapped)) *it = mapped;
  }
  return str::join(words, " ");
}

void start_keyboard_lock_timer(settings& set) {
  if (gui() == nullptr) return;
  unsigned secs = static_cast<unsigned>(set.get_value(sid::keyboard_lock_timeout).to_int(0));
  unsigned cut = limit_secs(secs);
  the_phone->gui.keyboard_lock_timer.start("settings/settings", __LINE__, __func__,
                                           static_cast<int>(cut * 1000), keyboard_lock_fired, 0,
                                           nullptr, reinterpret_cast<void*>(static_cast<uintptr_t>(secs)));
}

}  // namespace

void settings::start_cyclic_store(int hours) {
  timers.Stop("cyclic_store_settings");
  if (hours > 0)
    timers.StartForward("cyclic_store_settings", hours * 3600000, cyclic_store_fired, -1, this,
                        nullptr);
}

void settings::rewrite_status_lists() {
  bool on = parse_bool(get_value(sid::mailbox_active), true);
  set_value(sid::status_msgs_that_are_essential,
            map_status_words(get_value(sid::status_msgs_that_are_essential), on));
  set_value(sid::status_msgs_that_are_important,
            map_status_words(get_value(sid::status_msgs_that_are_important), on));
  set_value(sid::status_msgs_that_show_directly,
            map_status_words(get_value(sid::status_msgs_that_show_directly), on));
  set_value(sid::status_msgs_that_are_blocked,
            map_status_words(get_value(sid::status_msgs_that_are_blocked), !on));
}

void settings::apply_value(int id, const str& value_in) {
  if (id < 0 || id >= kScalarSettingCount) return;
  str value = value_in;
  if (is_ip_setting(id)) normalize_ip_value(value);
  gui_object* g = gui();
  const str& name = scalars_[id].name;

  if (name.starts_with("led_", true)) {
    if (the_phone) the_phone->phone_state_conditions.Reload();
  }
  switch (id) {
    case sid::logon_wizard:
      if (g) g->logon_wizard_enabled = parse_bool(value, false);
      break;
    case sid::enable_keyboard_lock:
      if (!parse_bool(value, false)) set_bool(sid::keyboard_lock, false);
      break;
    case sid::settings_cyclic_store_timer:
      start_cyclic_store(value_in.is_number() ? value_in.trim().to_int(0) : 0);
      break;
    case sid::headset_cmd_pause:
      settings_lid_request(*this, "WIRELESS_HS_IDLE_TIMER", sid::headset_cmd_pause);
      break;
    case sid::use_backlight:
      if (g) g->set_display_light(0);
      break;
    case sid::mailbox_active:
      rewrite_status_lists();
      break;
    case sid::active_line:
      if (!value.empty() && the_phone) the_phone->xcap.ActiveIdentityChanged(value.to_int(0) - 1);
      break;
    case sid::save_latest_callrecords_to_flash:
      if (!parse_bool(value, false)) {
        static const int kRecords[] = {
            aid::callrecord_dialed_local,    aid::callrecord_dialed_remote,
            aid::callrecord_dialed_time,     aid::callrecord_dialed_date,
            aid::callrecord_dialed_duration, aid::callrecord_dialed_costs,
            aid::callrecord_received_local,  aid::callrecord_received_remote,
            aid::callrecord_received_time,   aid::callrecord_received_date,
            aid::callrecord_received_duration, aid::callrecord_received_costs,
            aid::callrecord_missed_local,    aid::callrecord_missed_remote,
            aid::callrecord_missed_time,     aid::callrecord_missed_date,
            aid::callrecord_missed_duration, aid::callrecord_missed_costs};
        for (int i = 0; i <= 4; ++i)
          for (int a : kRecords) set_array_value(a, i, str());
      }
      break;
    case sid::keyboard_lock_timeout:
      set_value(id, value);
      if (get_bool(sid::enable_keyboard_lock, -1) && value.to_int(0) != 0)
        start_keyboard_lock_timer(*this);
      break;
    case sid::keyboard_lock:
      set_value(id, value);
      if (get_bool(sid::enable_keyboard_lock, -1) && !parse_bool(value, false) &&
          get_value(sid::keyboard_lock_timeout).to_int(0) != 0)
        start_keyboard_lock_timer(*this);
      if (g) g->DisplayState(false, 0);
      break;
    case sid::keyboard_lock_pw:
      if (g) g->pin_failure_count = 0;
      break;
    case sid::language:
    case sid::web_language:
      if (g) g->setup_language(id == sid::language, id == sid::web_language, false);
      break;
    case sid::tone_scheme:
      if (g) g->apply_tone_scheme(value);
      break;
    case sid::timezone:
      if (g) {
        g->apply_timezone(sid::timezone, get_value(sid::timezone));
        g->set_utc_offset(sid::utc_offset, get_value(sid::utc_offset));
        g->apply_dst(sid::dst, get_value(sid::dst));
      }
      break;
    case sid::log_level: {
      // The checked value: a macro's text is no level.
      int level = get_value(sid::log_level).to_int(LOG_NOTICE);
      if (media_interface) media_interface->SetLogLevel(level);
      log_set_level(level);
      break;
    }
    case sid::contrast:
      if (g) g->set_contrast(get_value(sid::contrast).to_int(0));
      break;
    case sid::sip_tracing:
      if (the_phone) the_phone->sip.sip_tracing = parse_bool(value, false);
      break;
    case sid::flood_tracing:
      if (the_phone) the_phone->sip.flood_tracing = parse_bool(value, false);
      break;
    case sid::admin_mode:
      if (g) g->admin_mode = parse_bool(value, false);
      break;
    case sid::status_msgs_that_show_directly:
      status_msgs_apply_show_directly(words_of(value));
      break;
    case sid::status_msgs_that_are_important:
      status_msgs_apply_important(words_of(value));
      break;
    case sid::status_msgs_that_are_blocked:
      status_msgs_apply_blocked(words_of(value));
      break;
    case sid::status_msgs_that_are_essential:
      status_msgs_apply_essential(words_of(value));
      break;
    case sid::display_method:
      if (g) g->apply_display_method(value);
      break;
    case sid::syslog_server:
      if (the_phone) the_phone->syslog.setServer(value, the_phone->address_mode);
      break;
    case sid::csta_control:
      if (the_phone) the_phone->csta_disabled = !parse_bool(value, true);
      break;
    case sid::eth_net:
      if (the_phone) the_phone->send_ethernet_speed("0", value);
      break;
    case sid::eth_pc:
      if (the_phone) the_phone->send_ethernet_speed("1", value);
      break;
    case sid::multicast_listen:
      if (the_phone) {
        the_phone->sip.close_multicast_ports();
        the_phone->sip.open_multicast_ports();
      }
      break;
    case sid::webserver_type:
      if (the_phone) {
        int type = 3;
        if (value == "http_https") type = 2;
        else if (value == "http") type = 0;
        else if (value == "https") type = 1;
        the_phone->web.type = type;
      }
      break;
    case sid::http_port:
      if (the_phone) the_phone->web.listen_http(value);
      break;
    case sid::https_port:
      if (the_phone) the_phone->web.listen_https(value);
      break;
    case sid::redirect_number:
    case sid::redirect_busy_number:
    case sid::redirect_time_number:
    case sid::redirect_time:
    case sid::redirect_allways:
    case sid::redirect_on_busy:
    case sid::redirect_on_timeout:
      apply_forwarding_scalar(id, value);
      break;
    case sid::support_rtcp:
      settings_lid_request(*this, "RTCP", id);
      break;
    case sid::rtp_keepalive:
      settings_lid_request(*this, "RTP_KEEPALIVE", id);
      break;
    case sid::handsfree_mode:
      settings_lid_request(*this, "HANDSFREE_ROOMTYPE", id);
      if (value == "quiet" || value == "normal" || value == "echoic")
        set_value(sid::vol_speaker_mic, "5");
      break;
    case sid::allow_rtp_on_mute:
      if (media_interface) media_interface->AllowRtpOnMute(get_bool(sid::allow_rtp_on_mute, -1));
      break;
    case sid::settings_refresh_timer:
      if (g) g->set_settings_refresh(value);
      break;
    case sid::firmware_interval: {
      int n = value.is_number() ? value.trim().to_int(0) : 0;
      if (n >= 1 && n <= 59) set_bool(sid::firmware_interval, true);
      break;
    }
    case sid::dns_cache_clear_timeout:
      if (the_phone) {
        int secs = 0;
        if (!get_dns_cache_clear_timeout(secs)) secs = 0;
        the_phone->dns.update_cache_clear_timer(static_cast<unsigned>(secs));
      }
      break;
    case sid::ntp_server:
      if (the_phone) the_phone->ntp.set_server(value);
      break;
    case sid::signaling_tos:
      if (the_phone) the_phone->sip.update_dscp();
      break;
    case sid::call_states_when_knocking:
      if (g) {
        g->knocking_call_states.clear();
        list<str> words = words_of(value);
        for (auto it = words.begin(); it.valid(); ++it)
          g->knocking_call_states.push_back(line_status::call_state_from_name(*it));
      }
      break;
    default:
      if (g && id >= sid::gui_fkey1 && id <= sid::gui_fkey4) g->SetupKey(id - sid::gui_fkey1, 4);
      else if (g && id >= sid::idle_ok_key_action && id <= sid::idle_right_key_action)
        g->SetupKey(id - sid::idle_ok_key_action, 2);
      else if (g && id >= sid::dkey_record && id <= sid::dkey_dnd)
        g->SetupKey(id - sid::dkey_record, 3);
      break;
  }

  switch (id) {
    case sid::redirect_number:
    case sid::redirect_allways:
    case sid::redirect_busy_number:
    case sid::redirect_on_busy:
    case sid::redirect_time:
    case sid::redirect_time_number:
    case sid::redirect_on_timeout:
      if (g) g->update_redirection_state();
      break;
    default:
      break;
  }
  if (finished && scalars_[id].need_reboot) need_reboot_pending = 1;
  SET_LOG(LOG_DEBUG0,
          "apply_value: %s = '%s', set.need_apply: %d, finished: %d, need reboot to apply: %d\n",
          name.c_str(), log_value(name, value).c_str(), scalars_[id].need_reboot, finished,
          need_reboot_pending);
  if (g && g->settings_refresh_active && get_bool(sid::auto_reboot_on_setting_change, -1) &&
      need_reboot_pending) {
    the_phone->sip.reboot_request(true, false);
    g->settings_refresh_active = false;
  }
  if (get_bool(sid::tr69_use_acs, -1)) param_parser::on_parameter_changed(id);
  if (id == sid::keyboard_lock_emergency && the_phone) the_phone->emergency.set_numbers(value_in);
  if ((id == sid::scroll_text_interval || id == sid::scroll_text_wait_multiplier) && g &&
      g->selection_list.ticker_running()) {
    g->selection_list.reset_ticker();
    g->selection_list.draw(false);
  }
  if ((id == sid::contact_source_priority || id == sid::prioritise_pbx_number_lookup) && the_phone)
    the_phone->contacts.SetPriorities(get_value(sid::contact_source_priority),
                                      get_bool(sid::prioritise_pbx_number_lookup, -1));
  if (id == sid::show_clock && g) g->DisplayState(true, 0);
}

void settings::apply_forwarding_scalar(int id, const str& value) {
  if (the_phone == nullptr) return;
  int current = the_phone->gui.current_identity_number();
  if (!get_bool(aid::dfks, current) || taking_over_forwarding()) return;
  str type = "forwardNoAns";
  if (id == sid::redirect_number || id == sid::redirect_allways) type = "forwardImmediate";
  else if (id == sid::redirect_busy_number || id == sid::redirect_on_busy) type = "forwardBusy";
  if (!pending_forward.type.empty() && pending_forward.type != type) {
    forward_timer.stop();
    send_pending_forward(this, nullptr);
  }
  pending_forward.type = type;
  pending_forward.time = get_value(sid::redirect_time);
  if (id == sid::redirect_allways || id == sid::redirect_on_busy || id == sid::redirect_on_timeout)
    pending_forward.active = parse_bool(value, false);
  else if (id == sid::redirect_number)
    pending_forward.active = get_bool(sid::redirect_allways, -1);
  else if (id == sid::redirect_busy_number)
    pending_forward.active = get_bool(sid::redirect_on_busy, -1);
  else
    pending_forward.active = get_bool(sid::redirect_on_timeout, -1);
  if (id == sid::redirect_number || id == sid::redirect_busy_number || id == sid::redirect_time_number)
    pending_forward.number = value;
  else if (id == sid::redirect_allways)
    pending_forward.number = get_value(sid::redirect_number);
  else if (id == sid::redirect_on_busy)
    pending_forward.number = get_value(sid::redirect_busy_number);
  else
    pending_forward.number = get_value(sid::redirect_time_number);
  if (id == sid::redirect_time) pending_forward.time = value;
  int line = get_value(sid::active_line).to_int(0);
  if (pending_forward.number.empty() && get_array_value(aid::user_server_type, line) == "broadsoft")
    pending_forward.active = 0;
  forward_timer.start("settings/settings", __LINE__, __func__, 0, send_pending_forward, 0, this,
                      nullptr);
}

void settings::send_pending_forward(void* self, void*) {
  settings* set = static_cast<settings*>(self);
  if (the_phone == nullptr || set == nullptr) return;
  the_phone->sip.set_forwarding_csta(set->pending_forward.type, set->pending_forward.number,
                                     set->pending_forward.active != 0, set->pending_forward.time);
  set->pending_forward.type = str();
  set->pending_forward.number = str();
  set->pending_forward.time = str();
  set->pending_forward.active = 0;
}

void settings::apply_forwarding_array(int id, int index, const str& value) {
  gui_object* g = gui();
  if (g == nullptr) return;
  if (id == aid::server_managed_fwd_all_state) {
    g->send_action_url(parse_bool(value, false) ? "redirection_on" : "redirection_off", str(), str(), 0);
  } else if (id == aid::server_managed_fwd_time_state) {
    bool on = parse_bool(value, false) &&
              get_array_value(aid::server_managed_fwd_time_secs, index).to_int(0) == 0;
    g->send_action_url(on ? "redirection_on" : "redirection_off", str(), str(), 0);
  } else if (id == aid::server_managed_fwd_time_secs) {
    if (value.to_int(0) == 0 && get_bool(aid::server_managed_fwd_time_state, index))
      g->send_action_url("redirection_on", str(), str(), 0);
  }
  if (!get_bool(aid::dfks, index) || taking_over_forwarding()) return;
  str type;
  int state_id, nr_id;
  if (id == aid::server_managed_fwd_all_state || id == aid::server_managed_fwd_all_nr) {
    type = "forwardImmediate";
    state_id = aid::server_managed_fwd_all_state;
    nr_id = aid::server_managed_fwd_all_nr;
  } else if (id == aid::server_managed_fwd_busy_state || id == aid::server_managed_fwd_busy_nr) {
    type = "forwardBusy";
    state_id = aid::server_managed_fwd_busy_state;
    nr_id = aid::server_managed_fwd_busy_nr;
  } else {
    type = "forwardNoAns";
    state_id = aid::server_managed_fwd_time_state;
    nr_id = aid::server_managed_fwd_time_nr;
  }
  bool active = id == state_id ? parse_bool(value, false) : get_bool(state_id, index);
  str number = id == nr_id ? value : get_array_value(nr_id, index);
  str time = id == aid::server_managed_fwd_time_secs ? value
                                                      : get_array_value(aid::server_managed_fwd_time_secs, index);
  if (number.empty() && get_array_value(aid::user_server_type, index) == "broadsoft") active = false;
  the_phone->sip.set_forwarding_csta(type, number, active, time);
}

void settings::apply_multicast(int index, const str& value) {
  if (the_phone == nullptr) return;
  sip_interface& sip = the_phone->sip;
  str port_name = str("mc_name") + str(index, 0);
  if (value.empty()) {
    sip.close_multicast_port(port_name);
    return;
  }
  for (int i = 1; i <= 10; ++i) {
    if (i == index) continue;
    if (get_array_value(aid::mc_address, i).equals(value, true)) {
      sip.close_multicast_port(str("mc_name") + str(i, 0));
      break;
    }
  }
  sip.close_multicast_port(port_name);
  str address, port;
  value.split_at(":", address, port);
  sip.open_multicast_port(port, address, port_name);
}

void settings::apply_server_type(int n, const str& type) {
  set_array_value(aid::user_replaces_when_referring_to_conference_server, n, "on");
  if (type == "default") {
    set_value(sid::refer_brackets, "off");
    if (get_value(sid::documentation_link).empty()) set_value(sid::documentation_link, kBuiltInHelp);
    set_array_value(aid::user_full_sdp_answer, n, "on");
    set_array_value(aid::user_srtp, n, "on");
    set_array_value(aid::user_descr_contact, n, "on");
    set_array_value(aid::user_proxy_require, n, str());
    set_array_value(aid::user_sipusername_as_line, n, "off");
    for (int i = 0; i <= 10; ++i) set_array_value(aid::internal_ringer_text, i, str());
    set_value(sid::filter_registrar, "on");
    set_value(sid::challenge_response, "on");
  } else if (type == "dazuze") {
    set_value(sid::refer_brackets, "on");
    set_array_value(aid::user_full_sdp_answer, n, "off");
    set_array_value(aid::user_srtp, n, "off");
    set_array_value(aid::user_descr_contact, n, "off");
    if (get_array_value(aid::user_proxy_require, n).empty())
      set_array_value(aid::user_proxy_require, n, "com.nortelnetworks.firewall");
    set_array_value(aid::user_sipusername_as_line, n, "on");
    for (int i = 0; i <= 10; ++i)
      if (get_array_value(aid::internal_ringer_text, i).empty())
        set_array_value(aid::internal_ringer_text, i, "dazuze/standard_ring");
  } else if (type == "asterisk") {
    set_value(sid::filter_registrar, "off");
    set_value(sid::challenge_response, "off");
    set_array_value(aid::user_sipusername_as_line, n, "on");
    set_array_value(aid::user_descr_contact, n, "on");
  } else if (type == "ocs") {
    set_value(sid::refer_brackets, "on");
    set_value(sid::require_prack, "off");
    set_array_value(aid::user_expiry, n, str());
    set_array_value(aid::user_subscription_expiry, n, "3600");
    set_array_value(aid::retry_after_failed_subscribe, n, "600");
    set_value(sid::retry_after_failed_register, "3,6:300");
    set_value(sid::dialplan_count_failed_match_groups, "true");
    set_value(sid::cancel_conference, "true");
    set_array_value(aid::user_ice, n, "on");
    set_array_value(aid::user_auth_tag, n, "off");
    set_array_value(aid::user_presence_subscription, n, "off");
    set_array_value(aid::tcp_failover, n, "on");
    set_array_value(aid::tcp_keepidle, n, "5");
    set_array_value(aid::tcp_keepcnt, n, "2");
    set_array_value(aid::tcp_keepintvl, n, "1");
    set_value(sid::send_prack, "on");
    set_array_value(aid::publish_presence, n, "off");
    set_value(sid::user_phone, "on");
    set_array_value(aid::user_dp_str, n, "default");
    set_value(sid::show_ivr_digits, "off");
    set_array_value(aid::user_allow_inc_dialog_subscribe, n, "off");
    set_array_value(aid::reciprocal_hold, n, "on");
    set_array_value(aid::user_wait_for_ntp_before_register, n, "on");
    set_value(sid::release_xferred_call_on, "200");
    set_array_value(aid::user_uid, n, str());
    set_value(sid::keyboard_lock_accepted_keys, "F_HOLD,MUTE,VOLUME_UP,VOLUME_DOWN");
    set_value(sid::emergency_accepted_callkeys,
              "OFFHOOK,ONHOOK,CANCEL,F_CANCEL,F_HOLD,VOLUME_UP,VOLUME_DOWN,SPEAKER,HEADSET,*,#,0,1,2,3,4,5,6,7,8,9");
    set_value(sid::cw_dialtone, "off");
    set_array_value(aid::user_hold_inactive, n, "on");
    reset_codec_priority_lists(*this, 257);
  } else if (type == "broadsoft") {
    set_array_value(aid::reciprocal_hold, n, "on");
    set_array_value(aid::user_replaces_when_referring_to_conference_server, n, "off");
    set_value(sid::refer_brackets, "on");
    set_value(sid::sip_request_timeout, "16");
    set_value(sid::gui_fkey1, "keyevent F_OCIP");
    set_value(sid::dkey_directory, "keyevent F_OCIP");
    set_array_value(aid::cache_contact_details, n, "off");
    set_array_value(aid::sip_force_sendrecv_on_invite_wo_sdp, n, "on");
  } else if (type == "metaswitch") {
    set_array_value(aid::reciprocal_hold, n, "on");
  } else if (type == "telepo") {
    set_value(sid::release_xferred_call_on, "200");
  } else if (type == "sylantro") {
    set_value(sid::offer_gruu, "on");
    set_array_value(aid::user_sipusername_as_line, n, "on");
    set_array_value(aid::user_descr_contact, n, "off");
  } else if (type == "ccm") {
    set_array_value(aid::user_sipusername_as_line, n, "on");
  }
}

void settings::apply_array_value(int id, int index, const str& value_in) {
  if (id < 0 || id >= kArraySettingCount) return;
  str value = value_in;
  if (is_ip_array_setting(id)) normalize_ip_value(value);
  gui_object* g = gui();
  array_setting& a = arrays_[id];
  bool account_done = false;

  auto checked_outgoing = [this]() {
    return validate_value(sid::outgoing_identity, get_value(sid::outgoing_identity)).to_int(0);
  };
  if (id == aid::user_active && parse_bool(value, false)) {
    int out_id = checked_outgoing();
    if (get_array_value(aid::user_name, out_id).empty() && get_array_value(aid::user_host, out_id).empty())
      set_int(sid::outgoing_identity, index);
    int line = validate_value(sid::active_line, get_value(sid::active_line)).to_int(0);
    if (get_array_value(aid::user_name, line).empty() && get_array_value(aid::user_host, line).empty())
      set_int(sid::active_line, index);
    notify_identities();
  } else if (id == aid::user_active) {
    if (checked_outgoing() == index && g) g->switch_identity(1);
    notify_identities();
  }
  if (id == aid::is_voice_identity && !parse_bool(value, false)) {
    if (checked_outgoing() == index && g) g->switch_identity(1);
    set_array_value(aid::hide_identity, index, "off");
  }
  bool account = id == aid::user_active || id == aid::user_name || id == aid::user_host ||
                 id == aid::user_pass || id == aid::user_pname || id == aid::user_hash ||
                 id == aid::user_outbound || id == aid::user_q ||
                 (id == aid::user_realname && get_array_value(aid::user_server_type, index) != "ocs");
  if (account) {
    if (id == aid::user_host && value == kTestSipServer) {
      set_array_value(aid::user_expiry, index, "120");
      set_array_value(aid::user_remove_all_bindings, index, "on");
    }
    if (!identity_batch) {
      if (index >= 1 && index <= kIdentityCount) identity_dirty[index - 1] = 1;
    } else {
      set_current_identity(index);
      identity_batch_pending = 1;
    }
    account_done = true;
  }
  if (!account_done) {
    switch (id) {
      case aid::fkey:
        if (g) g->SetupKey(index, 0);
        break;
      case aid::general_purpose_xml_descriptions:
        if (g) g->SetupKey(index, 5);
        break;
      case aid::user_event_list_uri:
        if (g) g->SetupKey(index - 1, 6);
        break;
      case aid::user_xml_screen_url:
        if (g) g->set_identity_display_text(index - 1, value);
        break;
      case aid::user_pic:
        if (g) {
          WebUri own = g->identity_photo_uri(index);
          bool tie = own.IsSet() && own == WebUri(value, true, true);
          set_array_value(aid::user_pic_tie_to_tbook, index, tie ? "on" : "off");
        }
        break;
      case aid::user_dp_str:
      case aid::user_dp_exp:
        if (g) g->set_identity_dialplan(id, index, value);
        break;
      case aid::dnd_mode:
        if (g) {
          g->update_dnd_state();
          if (g->identity_is_usable(index) && get_bool(aid::dfks, index) && !taking_over_forwarding())
            the_phone->sip.set_do_not_disturb_csta(parse_bool(value, false), index - 1);
        }
        break;
      case aid::server_managed_fwd_all_state:
      case aid::server_managed_fwd_all_nr:
      case aid::server_managed_fwd_busy_state:
      case aid::server_managed_fwd_busy_nr:
      case aid::server_managed_fwd_time_state:
      case aid::server_managed_fwd_time_nr:
      case aid::server_managed_fwd_time_secs:
        if (index == get_value(sid::active_line).to_int(0)) apply_forwarding_array(id, index, value);
        break;
      case aid::user_no_auto_logoff:
        if (g && index >= 1 && index <= kIdentityCount)
          g->no_auto_logoff[index - 1] = parse_bool(value, true);
        if (index >= 1 && index <= kIdentityCount) identity_dirty[index - 1] = 1;
        notify_identities();
        break;
      case aid::mc_address:
        apply_multicast(index, value);
        break;
      case aid::user_server_type:
        apply_server_type(index, value);
        break;
      default:
        break;
    }
    if (g && (id == aid::redirect_identity_allways || id == aid::server_managed_fwd_all_state ||
              id == aid::server_managed_fwd_all_nr || id == aid::server_managed_fwd_busy_state ||
              id == aid::server_managed_fwd_busy_nr || id == aid::server_managed_fwd_time_state ||
              id == aid::server_managed_fwd_time_nr || id == aid::server_managed_fwd_time_secs))
      g->update_redirection_state();
    if (finished && a.need_reboot) need_reboot_pending = 1;
    SET_LOG(LOG_DEBUG0,
            "apply_value: %s = '%s', set.need_apply: %d, finished: %d, need reboot to apply: %d\n",
            a.name.c_str(), log_value(a.name, value).c_str(), a.need_reboot, finished,
            need_reboot_pending);
    if (get_bool(sid::tr69_use_acs, -1)) param_parser::on_array_parameter_changed(id, index);
  }
}

void settings::apply_status_message_filters() {
  status_msgs_apply_show_directly(words_of(get_value(sid::status_msgs_that_show_directly)));
  status_msgs_apply_important(words_of(get_value(sid::status_msgs_that_are_important)));
  status_msgs_apply_essential(words_of(get_value(sid::status_msgs_that_are_essential)));
  status_msgs_apply_blocked(words_of(get_value(sid::status_msgs_that_are_blocked)));
}

void settings::ApplyInitially() {
  if (initially_applied) {
    notify_identities();
    return;
  }
  initially_applied = 1;
  finished = 0;
  if (the_phone == nullptr) return;
  phone& ph = *the_phone;
  gui_object& g = ph.gui;
  ph.dns.set_keep_empty_answers(true);
  ph.phone_state_conditions.Reload();
  ph.csta_disabled = !get_bool(sid::csta_control, -1);

  str v;
  if (!(v = get_value(sid::syslog_server)).empty()) ph.syslog.setServer(v, ph.address_mode);
  if (!(v = get_value(sid::eth_net)).empty()) ph.send_ethernet_speed("0", v);
  if (!(v = get_value(sid::eth_pc)).empty()) ph.send_ethernet_speed("1", v);
  if (!(v = get_value(sid::tone_scheme)).empty()) g.apply_tone_scheme(v);
  if (!(v = get_value(sid::display_method)).empty()) g.apply_display_method(v);
  if (!(v = get_value(sid::contrast)).empty()) g.set_contrast(v.to_int(0));
  if (!(v = get_value(sid::timezone)).empty()) {
    g.apply_timezone(sid::timezone, v);
    g.set_utc_offset(sid::utc_offset, get_value(sid::utc_offset));
    g.apply_dst(sid::dst, get_value(sid::dst));
  }
  if (!(v = get_value(sid::admin_mode)).empty()) g.admin_mode = parse_bool(v, true);
  apply_status_message_filters();
  g.current_ringer_script = g.ringer_melody(0);
  int current = g.current_identity_number();
  if (current >= 1 && current <= kIdentityCount && g.identity_is_usable(current))
    g.send_action_url(get_bool(aid::dnd_mode, current) ? "dnd_on" : "dnd_off", str(), str(), 0);
  settings_lid_request(*this, "WIRELESS_HS_IDLE_TIMER", sid::headset_cmd_pause);
  settings_lid_request(*this, "RTCP", sid::support_rtcp);
  settings_lid_request(*this, "RTP_KEEPALIVE", sid::rtp_keepalive);
  settings_lid_request(*this, "HANDSFREE_ROOMTYPE", sid::handsfree_mode);
  if (media_interface) media_interface->AllowRtpOnMute(get_bool(sid::allow_rtp_on_mute, -1));
  if (!(v = get_value(sid::logon_wizard)).empty()) g.logon_wizard_enabled = parse_bool(v, true);
  if (!(v = get_value(sid::auto_logoff_time)).empty()) {
    int minutes = v.to_int(0);
    if (minutes < 1) {
      g.auto_logoff_timer.stop();
    } else if (g.state == gui_object::kStateIdle) {
      unsigned secs = limit_secs(static_cast<unsigned>(minutes) * 60u);
      g.auto_logoff_timer.start("settings/settings", __LINE__, __func__, static_cast<int>(secs * 1000),
                                auto_logoff_fired, 0, nullptr, nullptr);
    }
  }
  g.set_settings_refresh(get_value(sid::settings_refresh_timer));
  if (!(v = get_value(sid::sip_tracing)).empty()) ph.sip.sip_tracing = parse_bool(v, true);
  if (!(v = get_value(sid::flood_tracing)).empty()) ph.sip.flood_tracing = parse_bool(v, true);
  ph.web.init();
  if (get_bool(sid::multicast_listen, -1)) {
    ph.sip.close_multicast_ports();
    ph.sip.open_multicast_ports();
  }
  if (get_bool(sid::tcp_listen, -1)) ph.sip.allocate_tcp_listener();
  ph.ntp.set_server(get_value(sid::ntp_server));
  if (g.tbook_entries.empty()) g.tbook_load();
  g.setup_language(true, true, true);
  g.update_redirection_state();
  g.update_dnd_state();
  for (int k = 0; k <= 11; ++k) g.SetupKey(k, 0);
  g.subscribe_expansion_keys(1);
  for (int k = 138; k <= 178; ++k) {
    if (k <= 141) g.SetupKey(k - 138, 4);
    else if (k <= 147) g.SetupKey(k - 142, 2);
    else if (k <= 159) g.SetupKey(k - 148, 3);
    else if (k <= 166) g.SetupKey(k - 160, 5);
    else g.SetupKey(k - 167, 6);
  }
  g.init_regex_dialplan();
  ph.sip.register_identities(str(), true, get_value(sid::retry_after_failed_register).contains(",", true));
  g.set_synth_mode(20, 0, false);
  finished = 1;
  int hours = get_value(sid::settings_cyclic_store_timer).to_int(0);
  if (hours > 0) start_cyclic_store(hours);
  for (int n = 1; n <= kIdentityCount; ++n) {
    if (get_array_value(aid::user_server_type, n) == "ocs") set_array_value(aid::user_auth_tag, n, "off");
    g.no_auto_logoff[n - 1] = parse_bool(get_array_value(aid::user_no_auto_logoff, n), true);
  }
}
