#pragma once
// Handlers of phoneapp's requests (device and system requests) and the
// notifications lid sends.

#include "core/str.h"
#include "lid/phoneapp_link.h"
#include "lid/timer_queue.h"

// Device requests.
void lpcp_display(lpcp_link& link, const str& request);
void lpcp_moh(lpcp_link& link, const str& request);
void lpcp_speaker(lpcp_link& link, const str& request);
void lpcp_audio(lpcp_link& link, const str& request);
void lpcp_mic(lpcp_link& link, const str& request);
void lpcp_keys(lpcp_link& link, const str& request);
void lpcp_file(lpcp_link& link, const str& request);
void lpcp_pcap(lpcp_link& link, const str& request);
void lpcp_rtcp(lpcp_link& link, const str& request);
void lpcp_play_local_dtmf(lpcp_link& link, const str& request);
void lpcp_wireless_hs(lpcp_link& link, const str& request);
void lpcp_wireless_hs_idle_timer(lpcp_link& link, const str& request);
void lpcp_rtp_keepalive(lpcp_link& link, const str& request);
void lpcp_handsfree_roomtype(lpcp_link& link, const str& request);
void lpcp_allow_rtp_on_mute(lpcp_link& link, const str& request);
void lpcp_touch_emu(lpcp_link& link, const str& request);

extern int mixer_mode;
extern int default_audio_destination;
extern int rtcp_enabled;
extern int rtp_keepalive_enabled;
extern int rtp_on_mute_allowed;
extern int local_dtmf_enabled;
extern int local_dtmf_volume;
extern int capture_active;
extern str fifo_buffer;
extern int fifo_low_mark;
extern int fifo_high_mark;
extern str headset_next_command;
extern int headset_resend_period;
// Most bytes a FILE STORE keeps under one name, and the FIFO's cap.
constexpr int kStoredFileCap = 4 * 1024 * 1024;
constexpr int kFifoCap = 4 * 1024 * 1024;

// Stored files (named sound data).
str* stored_file_find(const str& name);
bool stored_file_delete(const str& name);
void stored_files_clear();

// System requests.
void lpcp_phone(lpcp_link& link, const str& request);
void lpcp_info();
void set_uboot_lock(lpcp_link& link, const str& request);
void lpcp_get_uboot_version(lpcp_link& link, const str& request);
void lpcp_ethernet(lpcp_link& link, const str& request);
void lpcp_clock(lpcp_link& link, const str& request);
void lpcp_state(lpcp_link& link, const str& request);
extern int clock_offset;
extern str phoneapp_state_text;
extern str phoneapp_method_text;
extern uint32_t lid_random_seed;
// Variables SET_UBOOT_ENV may write.
bool uboot_env_writable(const str& name);

// Notifications.
str lpcp_key_name(int code);
void lpcp_send_keys(lpcp_link& link, int event);
void lpcp_send_roda_ek(lpcp_link& link, int module, int key);
void lpcp_send_roda_ek_ver(lpcp_link& link, const str& version, int count);
void lpcp_send_rtcp_stats(lpcp_link& link, const str& rx, const str& tx);
void lpcp_send_warning_indicator(lpcp_link& link, const str& kind, long value);
void lpcp_send_lldp_params(lpcp_link& link, const str& untagged, const str& vlan, const str& prio,
                           const str& dscp);
void lpcp_send_ethernet(lpcp_link& link, bool up);
void lpcp_send_ethernet_properties(lpcp_link& link, int port, int speed, int duplex, int autoneg,
                                   int link_state, int properties);
void lpcp_send_file_fifo(lpcp_link& link, int level);
void lpcp_send_mcpa_start(lpcp_link& link);
void lpcp_send_mcpa_stop(lpcp_link& link);
void lpcp_send_wireless_hs_offhook(lpcp_link& link);
void lpcp_send_wireless_hs_onhook(lpcp_link& link);
void lpcp_send_restart_request(lpcp_link& link);
// The stop of lid: phoneapp shuts down as for a reboot, whatever calls it
// has, and answers with QUIT.
void lpcp_send_stop_request(lpcp_link& link);
// "PCAP PDU" with one captured frame behind its record header.
void lpcp_send_pcap_pdu(lpcp_link& link, const str& data);
void lpcp_send_periodic_rtp_stats(lpcp_link& link, int channel);
void lpcp_send_rtp_timeout(lpcp_link& link, const str& name);

// Key input and the serial line.
struct key_event {
  int key = 0;
  int type = 0;
  lid::TickTime time;
};
// One event of the key bus: the key in bits 6 to 0, bit 7 set on a press.
void keypad_read_event(int& event, bool& got);
void keypad_poll_timer_cb(uint32_t, uint32_t);
void keypad_poll_start();
void keypad_poll_stop();
// The key FIFO while the keypad is polled and the loop is to read it on
// data (no timer on a host); -1 otherwise.
int keypad_watched_fd();
void roda456_handle_kb(int raw);
void key_queue_reset();
int key_queue_count();
void set_local_led(int index, bool on);
void set_all_local_leds(bool on);
int led_word();
int open_serial_line();
extern int serial_fd;
void serial_input(int byte);
void headset_send();
bool headset_timer_pending();
// lid's waiting flag: while a start-up wait runs, a key press is kept as
// the key flag and its character instead of being handled.
extern bool key_waiting;
extern bool key_flag;
extern int key_flag_char;
// Host key FIFO: one key name a line.
extern int key_fifo_fd;
// The key code of a KEYS name ("5", "F1", "P12"); -1 for none.
int key_code_of_name(const str& name);
void key_fifo_read();
// The key sequence state machines (tests).
void key_sequences_reset();
