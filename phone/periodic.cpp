// Watchdog keep-alive, the periodic jobs, the reports to lid and the
// reboot.

#include <sys/time.h>
#include <unistd.h>

#include "Common/eventloop/tplsocket.h"
#include "core/files.h"
#include "core/ip.h"
#include "core/log.h"
#include "core/lpcp.h"
#include "core/timeutil.h"
#include "core/uri.h"
#include "phone/lpcp_send.h"
#include "phone/phone.h"
#include "settings/setting_ids.h"
#include "provisioning/provisioning_lists.h"
#include "gui/lists/call_list_screens.h"

namespace {

constexpr int kKeepaliveMs = 30000;
constexpr int kDailyMs = 86400000;
constexpr int kShortRebootMs = 17;

void ignore_result(const WebUri&, const str&, int, const str&) {}

void send_simple(phone& ph, const char* words) {
  lpcp_writer w(words);
  w.header("CSeq", ph.next_cseq_text());
  send_message(&ph, w);
}

}  // namespace

void phone::watchdog_keepalive(void*, void*) {
  phone* ph = the_phone;
  if (ph == nullptr) return;
  send_simple(*ph, "KEEPALIVE");
  log_printf(LOG_DEBUG1, LOG_MOD_PHN, "Sending Keepalive to Watchdog\n");
  TIMEOUT_START(ph->keepalive_timer, kKeepaliveMs, watchdog_keepalive, 0, nullptr, nullptr);
}

void phone::WatchdogPause(int seconds) {
  phone* ph = the_phone;
  if (ph == nullptr) return;
  if (seconds < 60) seconds = 60;
  lpcp_writer w("KEEPALIVE");
  w.header("Pause", seconds);
  w.header("CSeq", ph->next_cseq_text());
  send_message(ph, w);
  log_printf(LOG_DEBUG1, LOG_MOD_PHN, "Pausing Watchdog for %d seconds\n", seconds);
  TIMEOUT_START(ph->keepalive_timer, seconds * 500, watchdog_keepalive, 0, nullptr, nullptr);
}

void phone::daily_proc(void*, void*) {
  phone* ph = the_phone;
  if (ph == nullptr) return;
  str meminfo = file_read("/proc/meminfo");
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "Uptime:%s\n", uptime_text().c_str());
  log_printf(LOG_NOTICE, LOG_MOD_PHN, "Memfree:%s\n", meminfo.field_by_set(21, " \t\r\n").c_str());
  TIMEOUT_START(ph->daily_timer, kDailyMs, daily_proc, 0, nullptr, nullptr);
}

void phone::Garbage(void*, void*) {
  phone* ph = the_phone;
  if (ph == nullptr) return;
  ph->contacts.Garbage();
  ph->presence.Garbage();
  unsigned secs = timeout_limit_secs(static_cast<unsigned>(ph->set.get_value(sid::garbage_timeout).to_int(0)));
  TIMEOUT_START(ph->garbage_timer, static_cast<int>(secs * 1000), Garbage, 0, nullptr, nullptr);
}

void phone::send_clock_offset() {
  time_zone zone = time_zone_get();
  timeval now{};
  gettimeofday(&now, nullptr);
  // Both from the same reading, so a second boundary cannot fall between.
  int64_t local = local_time_of(now.tv_sec, zone.dst_start, zone.dst_end, zone.dst_offset, zone.tz_offset);
  // lid reads the value with a wrapping 32-bit conversion.
  uint32_t offset = static_cast<uint32_t>(local - static_cast<int64_t>(now.tv_sec));
  lpcp_writer w("CLOCK OFFSET");
  w.header("CSeq", next_cseq_text());
  w.header("Offset", str(static_cast<unsigned>(offset), 0));
  send_message(this, w);
}

void phone::send_state(int state, const str& method) {
  static const str kWords("STATE");
  lpcp_writer w(kWords);
  w.header("CSeq", next_cseq());
  w.header("State", state);
  w.header("Method", method);
  send_message(this, w);
}

void phone::send_ethernet_speed(const str& phy, const str& speed) {
  lpcp_writer w("ETHERNET SPEED");
  w.header("CSeq", next_cseq_text());
  w.header("Phy", phy);
  w.header("Speed", speed);
  send_message(this, w);
}

void phone::send_syslog(const str& host, const str& text) {
  lpcp_writer w("TUNNEL UDP PDU");
  w.header("Name", "SYSLOG");
  w.header("Remote", host_port_text(host, "514"));
  w.header("Content-Length", text.length());
  w.header("CSeq", next_cseq_text());
  send_message(this, w, text);
}

bool phone::ready_for_reboot() {
  log_printf(LOG_DEBUG0, LOG_MOD_PHN, "Ready for reboot?\n");
  bool unregistered = !gui.identities_component().any_identity_usable();
  log_printf(LOG_DEBUG0, LOG_MOD_PHN, "All accounts Unregistered [%d]\n", unregistered ? 1 : 0);
  int uploads = upload_list_length();
  bool uploaded = uploads == 0;
  log_printf(LOG_DEBUG0, LOG_MOD_PHN, "All files uploaded [%d]\n", uploaded ? 1 : 0);
  log_printf(LOG_DEBUG0, LOG_MOD_PHN, "Upload list len [%d]\n", uploads);
  bool ready = unregistered && uploaded;
  log_printf(LOG_DEBUG0, LOG_MOD_PHN, "Reboot: %d\n", ready ? 1 : 0);
  return ready;
}

void phone::reboot(int delay_ms, bool reset) {
  if (delay_ms < kShortRebootMs || ready_for_reboot()) delay_ms = kShortRebootMs;
  log_printf(LOG_FATAL, LOG_MOD_PHN, "Reboot request(%d, %s)\n", delay_ms, reset ? "reset" : "no reset");
  gui.display_component().set_display_light(0);
  if (!reset) {
    gui.call_list_screen().ClearLists();
    set.RequestStoreToFlash(true);
  }
  if (delay_ms == kShortRebootMs)
    TIMEOUT_START(reboot_timer, kShortRebootMs, reboot_proc, 0, nullptr, nullptr);
  else
    TIMEOUT_START(reboot_timer, 1000, reboot_proc, delay_ms / 1000, nullptr, nullptr);
}

void phone::reboot_proc(void*, void*) {
  phone* ph = the_phone;
  if (ph == nullptr) return;
  int remaining = ph->reboot_timer.repeatCount();
  if (!ph->ready_for_reboot() && remaining > 0) {
    log_printf(LOG_DEBUG0, LOG_MOD_PHN, "reboot_proc counter: %d\n", remaining);
    return;
  }
  ph->reboot_timer.stop();
  timeout::stopAll();
  lpcp_writer w("QUIT");
  w.header("CSeq", ph->next_cseq_text());
  str quit = w.finish();
  sync();
  sync();
  sync();
  bool sent = ph->lpcp != nullptr && ph->lpcp->state() == kTplConnected && ph->send_lpcp(quit) == 1;
  if (!sent) {
    // Without QUIT lid will not reboot us: let the phone's timers run on.
    log_printf(LOG_ERROR, LOG_MOD_PHN, "Reboot: QUIT could not be sent\n");
    timeout::unblockAll();
  }
}

void phone::reset_and_reboot(void*, void*) {
  phone* ph = the_phone;
  if (ph == nullptr) return;
  ph->set.factory_reset(false);
  ph->reboot(0, true);
}

void phone::reset_swupd_failed(void*, void*) {
  phone* ph = the_phone;
  if (ph == nullptr || !ph->failed_update) return;
  log_printf(LOG_DEBUG2, LOG_MOD_PHN, "Reset Swupd Failed Settings\n");
  ph->set.set_value(sid::firmware, str(), true);
  ph->set.set_value(sid::update_host_f, str(), true);
  ph->set.RequestStoreToFlash(true);
}

void phone::check_firmware_update(const str& user_agent, const str& server) {
  // Once per run of the program, after the first successful registration.
  static bool sent = false;
  if (sent || !parse_bool(set.get_value(sid::data_submission_allowed), true)) return;
  // The update server of this deployment is the setting update_server.
  str host = set.get_value(sid::update_server);
  if (host.empty()) return;
  WebUri uri(str("https://") + host + "/phone", true, true);
  if (!uri.IsSet()) return;
  uri.AddQueryParameter("device_type", set.get_value(sid::phone_type));
  uri.AddQueryParameter("firmware", set.get_value(sid::firmware_version));
  uri.AddQueryParameter("mac", set.get_value(sid::mac));
  uri.AddQueryParameter("expansion", str(gui.keys_component().expansion_module_count, 0));
  uri.AddQueryParameter("prism", "not_supported");
  uri.AddQueryParameter("user_agent", user_agent);
  uri.AddQueryParameter("server", server);
  uri.AddQueryParameter("wifi", "not_supported");
  uri.AddQueryParameter("pcport", gui.web_status_component().pc_port_speed_text);
  sent = true;
  web_client.request(uri, "GET", str(), "Accept: */*\r\n", ignore_result, str(), 1000);
}
