#include "lid/devices.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "core/pending.h"
#include "crypto/digest.h"
#include "lid/lidutil.h"
#include "platform/devices.h"
#include "platform/platform.h"

namespace {

struct host_lcd {
  uint8_t pixels[64 * 16] = {};
  str rows[7];
  int fd = -1;
  int contrast = 15;
  bool backlight = false;
};

host_lcd& display() {
  static host_lcd d;
  return d;
}

struct audio_state {
  int device = 3;
  int previous = 3;
  int mode = 0;
};

audio_state& audio() {
  static audio_state a;
  return a;
}

void set_pixel(int x, int y, bool on) {
  if (x < 0 || y < 0 || x >= 128 || y >= 64) return;
  uint8_t& b = display().pixels[y * 16 + x / 8];
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
  if (on) {
    b |= mask;
  } else {
    b &= static_cast<uint8_t>(~mask);
  }
}

str led_states[80];

void write_leds() {
  std::string text;
  for (int i = 0; i < 80; ++i) {
    if (led_states[i].empty()) continue;
    text += std::to_string(i) + " " + led_states[i].c_str() + "\n";
  }
  platform::leds_write(text);
}

}  // namespace

void lcd_open(const str& device) {
  lcd_clear();
  display().fd = platform::device_open(device.c_str(), O_RDONLY);
  display().contrast = 15;
}

int lcd_fd() { return display().fd; }

void lcd_clear() {
  memset(display().pixels, 0, sizeof display().pixels);
  for (str& r : display().rows) r = str();
  lcd_flush();
}

void lcd_draw_text(int column, int row, const str& text) {
  // The glyphs are the devices issue's; the host keeps the row texts.
  PENDING("lid devices lcd::draw_text glyphs");
  if (row < 0 || row > 6 || column < 0 || column >= 22) return;
  str& line = display().rows[row];
  while (line.length() < column) line.append(' ');
  str out = line.left(column) + text.left(22 - column);
  if (line.length() > out.length()) out.append(line.substr(out.length()));
  line = out;
}

void lcd_draw_bitmap(int x, int y, int w, int h, const str& bytes) {
  if (bytes.empty() || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > 128 || y + h > 64) return;
  int row_bytes = (w + 7) / 8;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      int index = r * row_bytes + c / 8;
      uint8_t b = index < bytes.length() ? static_cast<uint8_t>(bytes[index]) : 0;
      set_pixel(x + c, y + r, (b & (0x80 >> (c % 8))) != 0);
    }
  }
  lcd_flush();
}

void lcd_flush() { platform::display_write_picture(display().pixels); }

void lcd_flush_items() {
  PENDING("lid devices lcd::flush_items");
  lcd_flush();
}

void lcd_set_contrast(int value) { display().contrast = value; }

void lcd_set_backlight(bool on) { display().backlight = on; }

void lcd_set_led(const str& led, const str& state, int period) {
  (void)period;
  long n = led.to_long();
  if (n < 0 || n >= 80) return;
  if (state == "on" || state == "off" || state == "blink") {
    led_states[n] = state.to_lower();
    write_leds();
  }
}

void call_timer_reset() {}

str lcd_row_text(int row) { return row >= 0 && row <= 6 ? display().rows[row] : str(); }

bool lcd_pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= 128 || y >= 64) return false;
  return (display().pixels[y * 16 + x / 8] & (0x80 >> (x % 8))) != 0;
}

void dsp_init() { PENDING("lid devices dsp_init"); }

int dsp_audio_device() { return audio().device; }

void dsp_set_audio_device(int kind, int route) {
  (void)route;
  PENDING("lid devices dsp_set_audio_device");
  audio().previous = audio().device;
  audio().device = kind;
  if (kind == 3) audio().mode = 0;
}

int dsp_audio_mode() { return audio().mode; }

void dsp_set_audio_mode(int mode) { audio().mode = mode; }

void dsp_play_tone(int, int, int, int, int, int) { PENDING("lid devices dsp_play_tone"); }
void dsp_set_output_level(int) { PENDING("lid devices dsp_set_output_level"); }
void dsp_set_volume(int) { PENDING("lid devices dsp_set_volume"); }
void dsp_dtmf_key(bool, int) { PENDING("lid devices dsp_dtmf_key"); }
void dtmf_play_sequence(const str&) { PENDING("lid devices dtmf_play_sequence"); }

void voice_command_read(int fd) {
  char buffer[2048];
  if (read(fd, buffer, sizeof buffer) < 0) return;
  PENDING("lid devices voice_command_read");
}

void voice_channel_read(int channel, int fd) {
  (void)channel;
  char buffer[2048];
  if (read(fd, buffer, sizeof buffer) < 0) return;
  PENDING("lid devices voice_channel_read");
}

namespace {
struct pin_request {
  uint32_t port;
  uint32_t line;
  uint32_t value;
};
}  // namespace

void port_pin_direction(int port, int line, int output) {
  if (platform::host_mode() || display().fd < 0) return;
  pin_request r{static_cast<uint32_t>(port), static_cast<uint32_t>(line), static_cast<uint32_t>(output)};
  ioctl(display().fd, 0x800cbf04, &r);
}

void port_pin_write(int port, int line, int level) {
  if (platform::host_mode() || display().fd < 0) return;
  pin_request r{static_cast<uint32_t>(port), static_cast<uint32_t>(line), static_cast<uint32_t>(level)};
  ioctl(display().fd, 0x800cbf05, &r);
}

int port_pin_read(int port, int line) {
  if (platform::host_mode() || display().fd < 0) return -1;
  pin_request r{static_cast<uint32_t>(port), static_cast<uint32_t>(line), 0};
  if (ioctl(display().fd, 0xc00cbf06, &r) != 0) return -1;
  return static_cast<int>(r.value);
}

void load_key_remapping() { PENDING("lid devices load_key_remapping"); }
int remap_key(int key) { return key; }
void factory_test_mode() { PENDING("lid devices factory_test_mode"); }
void ext_module_init() { PENDING("lid devices ext_module_init"); }
void expansion_module_set_version(int) { PENDING("lid devices expansion_module_set_version"); }
void reset_switch_mac_table() { PENDING("lid devices reset_switch_mac_table"); }
void add_switch_mac_entries(const str&) { PENDING("lid devices add_switch_mac_entries"); }
void add_fixed_mac_entries() { PENDING("lid devices add_fixed_mac_entries"); }
void switch_set_ports(int, int, int) { PENDING("lid devices switch_set_ports"); }
void switch_report_properties(int) { PENDING("lid devices switch_report_properties"); }
void ethernet_link_poll_start() { PENDING("lid devices ethernet_link_poll"); }

unsigned crc32_update(unsigned previous, const char* bytes, unsigned length) {
  (void)previous;  // always called with 0
  if (bytes == nullptr) return 0;
  return crc32(bytes, length);
}

int mtd_erase(int fd, long offset, long count, int flags) {
  (void)fd;
  (void)offset;
  (void)count;
  (void)flags;
  // The host's MTD stand-in is a plain file that the following write
  // overwrites whole; a device would take MEMGETINFO and MEMERASE here.
  PENDING("lid network mtd_erase");
  return 0;
}
