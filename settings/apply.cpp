// Side effects of changed settings that the store owns, the handlers
// other subsystems registered for their own, and the start-up application
// of the loaded configuration.

#include "core/text_util.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"

namespace {

// Host name of the maker's test SIP server.
const str kTestSipServer("sipgate.test.qelt.example");
// Built-in settings help address.
const str kBuiltInHelp("http://help.example.com/settings");

list<str> words_of(const str& text) { return text.tokenize(" ", str(), true); }

void cyclic_store_fired(const str& name, TimerManager* manager) {
  TimerManager::ManagerTimer* t = manager ? manager->Find(name) : nullptr;
  if (t != nullptr && t->data1 != nullptr) static_cast<settings*>(t->data1)->StoreToFlash();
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

}  // namespace

void settings::on_change(int id, change_handler handler) {
  if (id >= 0 && id < kScalarSettingCount && handler) scalar_handlers_[id].push_back(std::move(handler));
}

void settings::on_array_change(int id, array_change_handler handler) {
  if (id >= 0 && id < kArraySettingCount && handler) array_handlers_[id].push_back(std::move(handler));
}

void settings::on_any_change(change_handler handler) {
  if (handler) any_scalar_handlers_.push_back(std::move(handler));
}

void settings::on_any_array_change(array_change_handler handler) {
  if (handler) any_array_handlers_.push_back(std::move(handler));
}

void settings::clear_change_handlers() {
  for (auto& h : scalar_handlers_) h.clear();
  for (auto& h : array_handlers_) h.clear();
  any_scalar_handlers_.clear();
  any_array_handlers_.clear();
}

// A handler may write settings, so each list is walked by index (a handler
// registered meanwhile runs too).
void settings::run_change_handlers(int id, const str& value) {
  const std::vector<change_handler>& handlers = scalar_handlers_[id];
  for (size_t i = 0; i < handlers.size(); ++i) handlers[i](*this, id, value);
}

void settings::run_array_change_handlers(int id, int index, const str& value) {
  const std::vector<array_change_handler>& handlers = array_handlers_[id];
  for (size_t i = 0; i < handlers.size(); ++i) handlers[i](*this, id, index, value);
}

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
  const str& name = scalars_[id].name;

  switch (id) {
    case sid::enable_keyboard_lock:
      if (!parse_bool(value, false)) set_bool(sid::keyboard_lock, false);
      break;
    case sid::settings_cyclic_store_timer:
      start_cyclic_store(value_in.is_number() ? value_in.trim().to_int(0) : 0);
      break;
    case sid::headset_cmd_pause:
      settings_lid_request(*this, "WIRELESS_HS_IDLE_TIMER", sid::headset_cmd_pause);
      break;
    case sid::mailbox_active:
      rewrite_status_lists();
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
    case sid::keyboard_lock:
      set_value(id, value);
      break;
    case sid::log_level:
      // The checked value: a macro's text is no level.
      log_set_level(get_value(sid::log_level).to_int(LOG_NOTICE));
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
    case sid::firmware_interval: {
      int n = value.is_number() ? value.trim().to_int(0) : 0;
      if (n >= 1 && n <= 59) set_bool(sid::firmware_interval, true);
      break;
    }
    default:
      break;
  }
  run_change_handlers(id, value);

  if (finished && scalars_[id].need_reboot) need_reboot_pending = 1;
  SET_LOG(LOG_DEBUG0,
          "apply_value: %s = '%s', set.need_apply: %d, finished: %d, need reboot to apply: %d\n",
          name.c_str(), log_value(name, value).c_str(), scalars_[id].need_reboot, finished,
          need_reboot_pending);
  for (size_t i = 0; i < any_scalar_handlers_.size(); ++i) any_scalar_handlers_[i](*this, id, value);
}

void settings::apply_forwarding_scalar(int id, const str& value) {
  if (host_ == nullptr) return;
  int current = host_->current_identity();
  if (!get_bool(aid::dfks, current) || host_->taking_over_forwarding()) return;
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
  if (set == nullptr || set->host_ == nullptr) return;
  set->host_->set_forwarding(set->pending_forward.type, set->pending_forward.number,
                             set->pending_forward.active != 0, set->pending_forward.time);
  set->pending_forward.type = str();
  set->pending_forward.number = str();
  set->pending_forward.time = str();
  set->pending_forward.active = 0;
}

void settings::apply_forwarding_array(int id, int index, const str& value) {
  if (host_ == nullptr) return;
  if (id == aid::server_managed_fwd_all_state) {
    host_->send_action_url(parse_bool(value, false) ? "redirection_on" : "redirection_off");
  } else if (id == aid::server_managed_fwd_time_state) {
    bool on = parse_bool(value, false) &&
              get_array_value(aid::server_managed_fwd_time_secs, index).to_int(0) == 0;
    host_->send_action_url(on ? "redirection_on" : "redirection_off");
  } else if (id == aid::server_managed_fwd_time_secs) {
    if (value.to_int(0) == 0 && get_bool(aid::server_managed_fwd_time_state, index))
      host_->send_action_url("redirection_on");
  }
  if (!get_bool(aid::dfks, index) || host_->taking_over_forwarding()) return;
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
  host_->set_forwarding(type, number, active, time);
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
    if (host_ != nullptr) host_->reset_codec_priority_lists();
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
    if (checked_outgoing() == index && host_ != nullptr) host_->switch_identity(1);
    notify_identities();
  }
  if (id == aid::is_voice_identity && !parse_bool(value, false)) {
    if (checked_outgoing() == index && host_ != nullptr) host_->switch_identity(1);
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
  if (account_done) return;

  switch (id) {
    case aid::server_managed_fwd_all_state:
    case aid::server_managed_fwd_all_nr:
    case aid::server_managed_fwd_busy_state:
    case aid::server_managed_fwd_busy_nr:
    case aid::server_managed_fwd_time_state:
    case aid::server_managed_fwd_time_nr:
    case aid::server_managed_fwd_time_secs:
      if (index == get_value(sid::active_line).to_int(0)) apply_forwarding_array(id, index, value);
      break;
    case aid::user_server_type:
      apply_server_type(index, value);
      break;
    default:
      break;
  }
  run_array_change_handlers(id, index, value);
  if (id == aid::user_no_auto_logoff) {
    if (index >= 1 && index <= kIdentityCount) identity_dirty[index - 1] = 1;
    notify_identities();
  }
  if (finished && a.need_reboot) need_reboot_pending = 1;
  SET_LOG(LOG_DEBUG0,
          "apply_value: %s = '%s', set.need_apply: %d, finished: %d, need reboot to apply: %d\n",
          a.name.c_str(), log_value(a.name, value).c_str(), a.need_reboot, finished, need_reboot_pending);
  for (size_t i = 0; i < any_array_handlers_.size(); ++i) any_array_handlers_[i](*this, id, index, value);
}

void settings::ApplyInitially() {
  if (initially_applied) {
    notify_identities();
    return;
  }
  initially_applied = 1;
  finished = 0;
  if (host_ == nullptr) return;
  host_->apply_initially(*this);
  finished = 1;
  int hours = get_value(sid::settings_cyclic_store_timer).to_int(0);
  if (hours > 0) start_cyclic_store(hours);
  for (int n = 1; n <= kIdentityCount; ++n)
    if (get_array_value(aid::user_server_type, n) == "ocs") set_array_value(aid::user_auth_tag, n, "off");
}
