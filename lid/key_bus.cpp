// The keypad and local LEDs on the key bus, the key replay that keeps the
// first key tone from being cut, the local key sequences, and the serial
// line of the expansion module and the wireless headset. On a host the
// keypad is the key FIFO: one key name a line.

#include <unistd.h>

#include <cstring>
#include <string>

#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/settings_files.h"
#include "lid/supervise.h"
#include "lid/watchdog.h"
#include "platform/host_devices.h"

int serial_fd = -1;
int key_fifo_fd = -1;

namespace {

constexpr int kReplayQueueSize = 100;

lid::timeout g_keypad_poll_timer;
bool g_keypad_polling = false;
lid::timeout g_replay_timer;
lid::timeout g_headset_timer;
int g_led_word = 0x7fff;
bool g_first_event = true;
lid::TickTime g_last_key_time;
int g_key_delay = 0;
int g_speaker_switched = 0;
key_event g_queue[kReplayQueueSize];
int g_queue_count = 0;
int g_replay_index = 0;
int g_seq_a = 0;
int g_seq_b = 0;
char g_window[12] = "aaaaaaaaaaa";
str g_headset_last_sent;

const int kLedBits[14] = {15, 0, 4, 8, 11, 1, 5, 2, 6, 10, 14, 3, 7, 9};

// The key bus: port 2, line 6 clock, 10 data, 11 acknowledge, 7 enable.
constexpr int kPort = 2;
constexpr int kClock = 6;
constexpr int kEnable = 7;
constexpr int kData = 10;
constexpr int kAck = 11;

void keybus_open() {
  port_pin_direction(kPort, kEnable, 1);
  port_pin_direction(kPort, kClock, 1);
  port_pin_direction(kPort, kAck, 0);
  port_pin_direction(kPort, kData, 0);
  port_pin_write(kPort, kClock, 1);
  port_pin_write(kPort, kEnable, 0);
}

void keybus_close() {
  port_pin_write(kPort, kClock, 1);
  port_pin_write(kPort, kEnable, 1);
  port_pin_direction(kPort, kAck, 1);
  port_pin_direction(kPort, kData, 1);
}

bool keybus_wait(int level) {
  for (int i = 0; i < 3000; ++i) {
    int now = port_pin_read(kPort, kAck);
    if (now == level) return true;
    if (now < 0) return false;  // no port lines to read (a host has none)
  }
  return false;
}

bool keybus_transfer_bit(int bit) {
  port_pin_direction(kPort, kData, 1);
  port_pin_write(kPort, kData, bit);
  port_pin_write(kPort, kClock, 0);
  bool first = keybus_wait(0);
  port_pin_direction(kPort, kData, 0);
  if (!first) return false;
  port_pin_write(kPort, kClock, 1);
  return keybus_wait(1);
}

bool keybus_read_bit(int& bit) {
  port_pin_write(kPort, kClock, 0);
  if (!keybus_wait(0)) return false;
  bit = port_pin_read(kPort, kData) > 0 ? 1 : 0;
  port_pin_write(kPort, kClock, 1);
  return keybus_wait(1);
}

// The keypad controller's codes as lid's key characters.
int keypad_translate(int code) {
  if ((code >= '0' && code <= '9') || code == '*' || code == '#' || (code >= 'a' && code <= 'd') ||
      (code >= 'g' && code <= 'r') || code == 't' || code == 'v' || code == 'w')
    return code;
  switch (code) {
    case 'A': return 'x';
    case 'B': return '~';
    case 'C': return 's';
    case 'e': return '-';
    case 'f': return '+';
    case 's': return 'u';
    case 'u': return '?';
    case 'x': return '&';
    default: break;
  }
  if (code >= 'D' && code <= 'O') return code - 3;
  return -1;
}

}  // namespace

bool key_waiting = false;
bool key_flag = false;
int key_flag_char = 0;

void keypad_read_event(int& event, bool& got) {
  event = 0;
  got = false;
  keybus_open();
  int bit = 0;
  if (keybus_transfer_bit(1) && keybus_read_bit(bit) && bit == 1) {
    int value = 0;
    bool ok = true;
    for (int i = 0; i < 8 && ok; ++i) {
      ok = keybus_read_bit(bit);
      value = (value << 1) | bit;
    }
    if (ok) {
      int key = keypad_translate(value & 0x7f);
      event = key < 0 ? value : ((value & 0x80) | (remap_key(key) & 0x7f));
      got = true;
    }
  }
  keybus_close();
}

namespace {

// The serial number in the MAC text, kept by the text.
uint32_t mac_serial(const str& mac) {
  static bool known = false;
  static str text;
  static uint32_t serial = 0;
  if (!known || !mac.equals(text, true)) {
    text = mac;
    serial = mac_text_to_number(mac);
    known = true;
  }
  return serial;
}

// The word the LED register holds, once a write went through (or, on a
// host without a key bus, once it went to the LED file).
bool g_register_known = false;
int g_register_word = 0;

void write_led_register(int word) {
  static const str kMac("mac");
  uint32_t serial = mac_serial(get_setting(kMac, true));
  if (serial > 2320259) word ^= 0x3fff;
  if (!g_register_known || word != g_register_word) {
    keybus_open();
    bool sent = keybus_transfer_bit(0);
    for (int i = 15; sent && i >= 0; --i) sent = keybus_transfer_bit((word >> i) & 1);
    keybus_close();
    g_register_known = sent || port_pin_read(kPort, kAck) < 0;
    g_register_word = word;
  }
  // A host has no key bus: the LED states go to the LED file.
  leds_local_word_sent(word);
}

void keyevent_timer_cb(uint32_t, uint32_t);

void key_queue_add(const key_event& e) {
  if (g_queue_count >= kReplayQueueSize) {
    lid_log(3, "key replay queue full, key event dropped\n");
    return;
  }
  key_event q = e;
  q.time.ticks += static_cast<uint32_t>(g_key_delay * lid::TickTime::ticks_per_second / 1000);
  g_queue[g_queue_count++] = q;
}

void play_key(const key_event& e, bool press) {
  lid_log(8, "handle_next_key_events: play key\n");
  dsp_dtmf_key(press, e.key & 0x7f);
  lpcp_send_keys(lpcp_link_global(), e.key);
  g_last_key_time = lid::TickTime::now();
  lid_log(8, "handle_next_key_events: set last key event time: %lu\n",
          static_cast<unsigned long>(g_last_key_time.ms()));
  g_key_delay = 0;
}

void handle_next_key_events(const key_event& e, bool press) {
  if (g_replay_timer.pending()) {
    lid_log(8, "handle_next_key_events: add key event (timer is running) time: %lu\n",
            static_cast<unsigned long>(e.time.ms()));
    key_queue_add(e);
    return;
  }
  lid::TickTime due = e.time;
  due.ticks += static_cast<uint32_t>(g_key_delay * lid::TickTime::ticks_per_second / 1000);
  int64_t gap = static_cast<int64_t>(due.minus(g_last_key_time)) * 1000 / lid::TickTime::ticks_per_second;
  lid_log(8, "handle_next_key_events: key time: %lu last time: %lu\n", static_cast<unsigned long>(due.ms()),
          static_cast<unsigned long>(g_last_key_time.ms()));
  if (gap < g_key_delay) {
    lid_log(8, "handle_next_key_events: add key event (restart)\n");
    key_queue_add(e);
    uint32_t wait = gap < 0 ? 0 : static_cast<uint32_t>(gap);
    lid_log(8, "handle_next_key_events: exec callback in %lu microseconds\n", static_cast<unsigned long>(wait));
    g_replay_timer.start(wait, keyevent_timer_cb, 0, 0);
    return;
  }
  play_key(e, press);
}

void keyevent_timer_cb(uint32_t, uint32_t) {
  lid_log(8, "\tkeyevent_timer_cb: play key\n");
  if (g_replay_index >= g_queue_count) {
    g_queue_count = 0;
    g_replay_index = 0;
    return;
  }
  key_event e = g_queue[g_replay_index];
  dsp_dtmf_key(e.type == 1, e.key & 0x7f);
  lpcp_send_keys(lpcp_link_global(), e.key);
  g_last_key_time = e.time;
  lid_log(8, "keyevent_timer_cb: last time: %lu entries: %d/%d\n", static_cast<unsigned long>(g_last_key_time.ms()),
          g_replay_index, g_queue_count);
  ++g_replay_index;
  if (g_replay_index < g_queue_count) {
    const key_event& next = g_queue[g_replay_index];
    lid_log(8, "keyevent_timer_cb: entry time %lu\n", static_cast<unsigned long>(next.time.ms()));
    int64_t delta = static_cast<int64_t>(next.time.minus(g_last_key_time)) * 1000 / lid::TickTime::ticks_per_second;
    if (delta < 0) delta = 0;
    lid_log(8, "keyevent_timer_cb: restart callback in %lu microseconds, %d entries left\n",
            static_cast<unsigned long>(delta), g_queue_count);
    g_replay_timer.start(static_cast<uint32_t>(delta), keyevent_timer_cb, 0, 0);
  } else {
    lid_log(8, "keyevent_timer_cb: reset entries\n");
    g_queue_count = 0;
    g_replay_index = 0;
  }
}

void check_key_sequences(bool press, int key) {
  if (!press) return;
  // The factory reset and the reboots stay on the local keypad only.
  int a = g_seq_a;
  g_seq_a = 0;
  if (a == 0 && key == '*') g_seq_a = 1;
  else if (a == 1 && key == '+') g_seq_a = 2;
  else if (a == 2 && key == '*') g_seq_a = 3;
  else if (a == 3 && key == '-') g_seq_a = 4;
  else if (a == 4 && key == '#') reset_and_reboot();
  int b = g_seq_b;
  g_seq_b = 0;
  if (b == 0 && key == '*') g_seq_b = 1;
  else if (b == 1 && key == '*') g_seq_b = 2;
  else if (b == 2 && key == '#') g_seq_b = 3;
  else if (b == 3 && key == '*') reboot_now();
  else if (b == 3 && key == '#') reboot_device();
}

void headset_timer_cb(uint32_t, uint32_t) { headset_send(); }

// Key codes of the names a host writes to the key FIFO.
int code_of_key_name(const str& name) {
  if (name.length() == 1) {
    char c = name[0];
    if ((c >= '0' && c <= '9') || c == '*' || c == '#') return c;
  }
  for (int c = 1; c < 128; ++c) {
    str n = lpcp_key_name(c);
    if (!n.empty() && n == name) return c;
  }
  return -1;
}

}  // namespace

void keypad_poll_timer_cb(uint32_t, uint32_t) {
  if (key_fifo_fd >= 0) {
    // From now on the loop reads the FIFO when it has data.
    key_fifo_read();
    return;
  }
  int event = 0;
  bool got = false;
  keypad_read_event(event, got);
  if (got) roda456_handle_kb(event);
  g_keypad_poll_timer.start(50, keypad_poll_timer_cb, 0, 0);
}

void keypad_poll_start() {
  g_keypad_polling = true;
  g_keypad_poll_timer.start(50, keypad_poll_timer_cb, 0, 0);
}

void keypad_poll_stop() {
  g_keypad_polling = false;
  g_keypad_poll_timer.stop();
}

int keypad_watched_fd() { return g_keypad_polling && !g_keypad_poll_timer.pending() ? key_fifo_fd : -1; }

void key_fifo_read() {
  std::string line;
  while (platform::key_fifo_next_line(key_fifo_fd, line)) {
    str text = str(line.c_str()).trim();
    str name = text.field(0, ' ');
    str action = text.field(1, ' ');
    if (name.empty()) continue;
    // The hook switch reports lifted as 'y' and down as 'z'.
    if (name == "OFFHOOK") {
      roda456_handle_kb(0x80 | 'y');
      continue;
    }
    if (name == "ONHOOK") {
      roda456_handle_kb(0x80 | 'z');
      continue;
    }
    int code = code_of_key_name(name);
    if (code < 0) {
      lid_log(3, "keys: unknown key name %s\n", name.c_str());
      continue;
    }
    code = remap_key(code);
    if (!(action == "UP")) roda456_handle_kb(0x80 | code);
    if (!(action == "DOWN")) roda456_handle_kb(code);
  }
}

void roda456_handle_kb(int raw) {
  bool press = (raw & 0x80) != 0;
  lid::TickTime now = lid::TickTime::now();
  if (g_first_event) {
    g_first_event = false;
    g_last_key_time = now;
    lid_log(8, "roda456_handle_kb: Set initial key event time: %lu\n", static_cast<unsigned long>(now.ms()));
  }
  int key = raw & 0x7f;
  bool dial = is_dial_key(key, false);
  if (dial && dsp_audio_device() == 3) {
    dsp_set_audio_device(2, 0);
    g_speaker_switched = 1;
  }
  if (key == 'y') {
    key = 'z';
  } else if (key == 'z') {
    key = 'y';
  }
  // A start-up wait keeps the press for itself; the hook passes on.
  if (key_waiting && press && key != 'y' && key != 'z') {
    key_flag = true;
    key_flag_char = key;
    return;
  }
  if (!boot_delay_over) {
    if (key == 'g') stop_boot_delay();
    check_key_sequences(press, key);
    return;
  }
  key_event e;
  e.key = press ? key : (key | 0x80);
  e.type = press ? 1 : 2;
  e.time = now;
  lid_log(8, "roda456_handle_kb: key event: %lu\n", static_cast<unsigned long>(now.ms()));
  if (dial && dsp_audio_device() == 2 && g_speaker_switched) {
    if (press) {
      g_key_delay = 200;
      g_replay_index = 0;
      g_queue_count = 0;
      g_last_key_time = now;
      lid_log(8, "roda456_handle_kb: set last key event time: %lu\n", static_cast<unsigned long>(now.ms()));
      lid_log(8, "roda456_handle_kb: add key event\n");
      key_queue_add(e);
      lid_log(8, "roda456_handle_kb: start callback in %lu microseconds\n", static_cast<unsigned long>(g_key_delay));
      g_replay_timer.start(200, keyevent_timer_cb, 0, 0);
    } else {
      handle_next_key_events(e, false);
      g_speaker_switched = 0;
    }
  } else {
    handle_next_key_events(e, press);
  }
  check_key_sequences(press, key);
}

void key_queue_reset() {
  g_replay_timer.stop();
  g_queue_count = 0;
  g_replay_index = 0;
  g_key_delay = 0;
  g_speaker_switched = 0;
  g_first_event = true;
}

int key_queue_count() { return g_queue_count; }

int key_code_of_name(const str& name) { return code_of_key_name(name); }

void key_sequences_reset() {
  g_seq_a = 0;
  g_seq_b = 0;
}

void set_local_led(int index, bool on) {
  int bit = index >= 0 && index <= 13 ? kLedBits[index] : 0;
  int mask = 1 << bit;
  bool set_bit = index == 0 ? on : !on;
  if (set_bit) {
    g_led_word |= mask;
  } else {
    g_led_word &= ~mask;
  }
  write_led_register(g_led_word);
}

void set_all_local_leds(bool on) { write_led_register(on ? 0x8000 : 0x7fff); }

int led_word() { return g_led_word; }

int open_serial_line() {
  serial_fd = platform::serial_open();
  return serial_fd;
}

void serial_input(int byte) {
  memmove(g_window, g_window + 1, 10);
  g_window[10] = static_cast<char>(byte);
  str w(g_window, 11);
  str last3 = w.right(3);
  if (last3 == "Trn") {
    // The factory test mode stays reachable from the serial line, as on
    // the device; the line is local to the phone.
    keypad_poll_stop();
    factory_test_mode();
  }
  if (last3 == "KBD") {
    lid_log(6, "recieved key-event from expansion module\n");
    int module = static_cast<unsigned char>(g_window[6]) - 32;
    int key = static_cast<unsigned char>(g_window[7]);
    if (key & 0x80) lpcp_send_roda_ek(lpcp_link_global(), module, (key & 0x7f) - 32);
  }
  if (last3 == "VER") expansion_module_set_version(static_cast<unsigned char>(g_window[7]) - 32);
  if (last3 == "EXT" && serial_fd >= 0) {
    if (write(serial_fd, "DONE", 4) != 4) { /* write errors on the serial line are ignored */ }
  }
  if (last3 == "FFH" && w.right(7) == "DTGOFFH") {
    lid_log(6, "recieved '%s' from wireless headset\n", "DTGOFFH");
    lpcp_send_wireless_hs_offhook(lpcp_link_global());
    g_headset_last_sent = "DTGONH";
    headset_next_command = "DTGOFFH";
    if (!g_headset_timer.pending()) headset_send();
  }
  if (last3 == "ONH" && w.right(6) == "DTGONH") {
    lid_log(6, "recieved '%s' from wireless headset\n", "DTGONH");
    lpcp_send_wireless_hs_onhook(lpcp_link_global());
    g_headset_last_sent = "DTGOFFH";
    headset_next_command = "DTGONH";
    if (!g_headset_timer.pending()) headset_send();
  }
}

bool headset_timer_pending() { return g_headset_timer.pending(); }

void headset_send() {
  lid_log(9, "will be sending '%s' to wireless headset if valid\n", headset_next_command.c_str());
  str cmd = headset_next_command;
  bool valid = cmd == "DTGOFFH" || cmd == "DTGONH" || cmd == "DTGRING";
  if (!valid || cmd == g_headset_last_sent) return;
  lid_log(6, "sending '%s' to wireless headset\n", cmd.c_str());
  if (serial_fd >= 0 && write(serial_fd, cmd.data(), static_cast<size_t>(cmd.length())) != cmd.length()) {
    // ignored
  }
  if (cmd == "DTGRING") {
    headset_next_command = g_headset_last_sent;
  } else {
    g_headset_last_sent = headset_next_command;
  }
  g_headset_timer.start(static_cast<uint32_t>(headset_resend_period), headset_timer_cb, 0, 0);
}
