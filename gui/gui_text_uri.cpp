// Small operations many screens share: the date and time texts, one step
// of a scrolling ticker, the forms of SIP addresses the GUI compares
// (user@host[:port], or the user or host alone), the automatic settings
// refresh, local DTMF playback and the ringer preview of the web pages.

#include <climits>

#include "core/log.h"
#include "core/timeutil.h"
#include "gui/gui_object.h"
#include "phone/device/media_interface.h"
#include "sip/sip_tools.h"

namespace {

constexpr int kWebRingerMs = 5000;
constexpr int kRingerSynthMode = 6;

gui_object* self(void* gui) { return static_cast<gui_object*>(gui); }

void split_address(const str& text, str& user, str& host, str& port) {
  str display, address, params, scheme, uri_params, headers;
  parse_contact(text, display, address, params, false);
  parse_sip_url(address, scheme, user, host, port, uri_params, headers);
}

}  // namespace

void gui_object::format_date_time(str& time_text, str& date_text) {
  int64_t secs = 0;
  get_local_time(&secs, nullptr, dst_start, dst_end, dst_offset, utc_offset, 0);
  format_date_time(time_text, date_text, secs);
}

void gui_object::format_date_time(str& time_text, str& date_text, int64_t local_secs) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  time_split(local_secs, year, month, day, hour, minute, second);
  ++month;
  if (setting_bool(sid::date_us_format)) date_text = str::format("%d/%d/%d", month, day, year);
  else date_text = str::format("%d.%d.%d", day, month, year);
  if (setting_bool(sid::time_24_format)) {
    time_text = str(" ") + str(hour, 2) + ":" + str(minute, 2);
  } else {
    int h12 = hour % 12 == 0 ? 12 : hour % 12;
    time_text = str(" ") + str(h12, 0) + ":" + str(minute, 2) + (hour < 12 ? "AM" : "PM");
  }
}

str gui_object::ticker_step(const str& text) {
  str ucs2 = text.utf8_to_ucs2();
  if (ucs2.length() < 4) return text;
  return (ucs2.substr(2) + ucs2.left(2)).ucs2_to_utf8();
}

str gui_object::join_uri_parts(const str& user, const str& host_in, const str& port) {
  str host = host_in;
  if (!port.empty()) host = host.empty() ? port : host + ":" + port;
  if (!user.empty() && !host.empty()) return user + "@" + host;
  if (!user.empty()) return user;
  return host;
}

str gui_object::normalize_uri(const str& uri) {
  str user, host, port;
  split_address(uri, user, host, port);
  return join_uri_parts(user, host, port);
}

str gui_object::uri_user_or_host(const str& uri) {
  str user, host, port;
  split_address(uri, user, host, port);
  return !user.empty() ? user : host;
}

void gui_object::set_settings_refresh(const str& seconds) {
  long value = seconds.to_long();
  if (!seconds.is_number() || value <= 0) {
    settings_refresh_timer.stop();
    return;
  }
  unsigned secs = timeout_limit_secs(value > static_cast<long>(UINT_MAX) ? UINT_MAX : static_cast<unsigned>(value));
  TIMEOUT_START(settings_refresh_timer, static_cast<int>(secs * 1000), on_settings_refresh_timer, 0, this, nullptr);
  if (log_get_level(LOG_MOD_GUI) >= 5)
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Setting automatic settings refresh timer with %s seconds\n",
               seconds.c_str());
}

void gui_object::on_settings_refresh_timer(void* gui, void*) {
  gui_object* g = self(gui);
  if (log_get_level(LOG_MOD_GUI) >= 5)
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Executing timer driven automatic settings refresh\n");
  g->settings_refresh_due = 1;
  g->set_settings_refresh(g->setting(sid::settings_refresh_timer));
  g->if_check_sync();
}

void gui_object::send_dtmf_settings(bool on) {
  if (media_interface == nullptr) return;
  media_interface->PlayLocalDtmf(setting(sid::dtmf_volume).to_int(0), setting(sid::dtmf_micro_delay).to_int(0), on);
}

void gui_object::update_local_dtmf() {
  bool on = tone_scheme_local_dtmf != 0;
  if (audio_device == 0 && !setting_bool(sid::dtmf_speaker_phone)) on = false;
  if (audio_device == 2 && !setting_bool(sid::dtmf_handset_phone)) on = false;
  send_dtmf_settings(on);
}

void gui_object::play_web_ringer(int index, bool by_identity) {
  if (!is_idle_state()) return;
  auto play = [this]() {
    ringtone_preview = 0;
    goto_state(gui_state::ringtone);
    set_synth_mode(kRingerSynthMode, audio_device, false);
  };
  if (by_identity) {
    str ringer = setting(aid::user_ringer, index);
    str custom = setting(aid::user_custom, index);
    if (ringer == "Custom" && !custom.empty()) {
      ringer_source.custom_melody = WebUri(custom);
      play();
      ringer_source.custom_melody.Clear();
    } else {
      for (int r = 0; r < ringer_count(); ++r) {
        if (ringer_name(r) != ringer) continue;
        ringer_script = ringer_melody(r);
        play();
        break;
      }
    }
  } else if (index >= 0 && index < ringer_count()) {
    ringer_script = ringer_melody(index);
    play();
  }
  TIMEOUT_START(ring_timer, kWebRingerMs, web_ringer_timeout, 0, this, nullptr);
}

void gui_object::web_ringer_timeout(void* gui, void*) { self(gui)->on_key("CANCEL"); }
