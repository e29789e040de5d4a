#include "lid/devices.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/list.h"
#include "crypto/digest.h"
#include "lid/dev_font.h"
#include "lid/dev_serial.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/media/dsp.h"
#include "lid/media/tone.h"
#include "lid/media_engine.h"
#include "lid/settings_files.h"
#include "lid/timer_queue.h"
#include "platform/flash.h"
#include "platform/host_devices.h"
#include "platform/platform.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 64;
constexpr int kTileColumns = 4;  // tiles of 32x8 pixels
constexpr int kTileRows = 8;
constexpr int kTextColumns = 22;
constexpr int kTextRows = 7;
constexpr int kDefaultContrast = 15;
// Displays of phones whose MAC serial is above this take a contrast two
// steps lower for the same setting.
constexpr uint32_t kLowContrastSerial = 2320259;

struct animation {
  uint32_t id = 0;
  int x = 0, y = 0, w = 0, h = 0;
  str frames;
  int frame = 0;
  int period = 0;
  lid::timeout timer;
};

struct host_lcd {
  uint8_t pixels[kHeight * 16] = {};
  bool dirty[kTileRows][kTileColumns] = {};
  bool any_dirty = false;  // one of the tiles is
  str rows[kTextRows];
  int fd = -1;
  int contrast = kDefaultContrast;
  bool backlight = false;
  list<animation*> animations;
};

host_lcd& display() {
  static host_lcd d;
  return d;
}

void set_pixel(int x, int y, bool on) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  uint8_t& b = display().pixels[y * 16 + x / 8];
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
  if (on) {
    b |= mask;
  } else {
    b &= static_cast<uint8_t>(~mask);
  }
  display().dirty[y / 8][x / 32] = true;
  display().any_dirty = true;
}

void mark_all_dirty() {
  for (auto& row : display().dirty)
    for (bool& d : row) d = true;
  display().any_dirty = true;
}

// Draws the w x h block of `bits` (rows starting on new bytes, most
// significant bit first; bytes past n read as 0) without flushing; what
// falls outside the display is left out. Byte by byte where the block's
// bytes meet the frame's.
void put_block(int x, int y, int w, int h, const char* bits, int n) {
  const int c0 = x < 0 ? -x : 0, c1 = w < kWidth - x ? w : kWidth - x;
  const int r0 = y < 0 ? -y : 0, r1 = h < kHeight - y ? h : kHeight - y;
  if (c0 >= c1 || r0 >= r1) return;
  host_lcd& d = display();
  const int row_bytes = (w + 7) / 8;
  const bool aligned = (x & 7) == 0;
  for (int r = r0; r < r1; ++r) {
    uint8_t* line = d.pixels + (y + r) * 16;
    const int base = r * row_bytes;
    for (int c = c0; c < c1;) {
      const int index = base + c / 8;
      const uint8_t b = index < n ? static_cast<uint8_t>(bits[index]) : 0;
      const int px = x + c;
      if (aligned && (c & 7) == 0 && c + 8 <= c1) {
        line[px / 8] = b;
        c += 8;
        continue;
      }
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (px % 8));
      if (b & (0x80 >> (c % 8)))
        line[px / 8] |= mask;
      else
        line[px / 8] &= static_cast<uint8_t>(~mask);
      ++c;
    }
    for (int t = (x + c0) / 32; t <= (x + c1 - 1) / 32; ++t) d.dirty[(y + r) / 8][t] = true;
  }
  d.any_dirty = true;
}

// The 8 x 8 bit matrix of a word (byte i, bit k) mirrored at its diagonal:
// bit k of byte i goes to bit i of byte k.
uint64_t transpose_bits(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
  x ^= t ^ (t << 28);
  return x;
}

void draw_cell(int x, int y, int code, bool inverse) {
  const uint8_t* glyph = lcd_glyph(code);
  for (int c = 0; c < 6; ++c) {
    for (int r = 0; r < 9; ++r) {
      bool lit = c < 5 && r >= 1 && (glyph[c] & (1 << (r - 1)));
      set_pixel(x + c, y + r, lit != inverse);
    }
  }
}

// ---- LEDs -----------------------------------------------------------------

constexpr int kKeyLeds = 13;
constexpr int kModuleLeds = 42;
constexpr int kMaxModules = 7;
constexpr int kLedCount = kKeyLeds + 1 + kModuleLeds * kMaxModules;  // numbers 1 to 307

struct led {
  str state;  // "on", "off", "blink"; empty: never set
  str colour;  // while on or blinking; empty: off, or none given
  int period = 0;
  bool lit = false;
  lid::timeout timer;
};

led* leds() {
  static led all[kLedCount];
  return all;
}

int g_local_word_sent = 0x7fff;

// Display file writes held back (lcd_hold_commits) and whether one is due.
int g_commit_holds = 0;
bool g_commit_due = false;

// What the LED file shows; the file is built again only when one changed.
struct led_file_inputs {
  bool backlight = false;
  int contrast = 0;
  int word_sent = 0;
  int word = 0;
  unsigned led_changes = 0;
  bool operator==(const led_file_inputs&) const = default;
};

// What the display and LED files last got, and under which root: a request
// that changes nothing (a DISPLAY ON while lit) does not touch them again.
struct host_files_written {
  std::string root;
  std::string leds;
  bool display = false;
  bool led_inputs_known = false;
  led_file_inputs led_inputs;
};

// Counts the changes of the key LEDs' states (what leds() holds).
unsigned g_led_changes = 0;

host_files_written& files_written() {
  static host_files_written w;
  return w;
}

// What was written under another root counts no more.
void forget_other_root() {
  host_files_written& w = files_written();
  if (w.root == platform::root()) return;
  w = host_files_written();
  w.root = platform::root();
}

void write_led_file() {
  forget_other_root();
  host_files_written& written = files_written();
  const led_file_inputs inputs{display().backlight, display().contrast, g_local_word_sent & 0xffff, led_word(),
                               g_led_changes};
  if (written.led_inputs_known && inputs == written.led_inputs) return;
  std::string text;
  text.reserve(512);
  text += display().backlight ? "backlight on\n" : "backlight off\n";
  text += "contrast ";
  text += std::to_string(display().contrast);
  text += "\nword ";
  text += std::to_string(g_local_word_sent & 0xffff);
  text += '\n';
  static const int kBits[14] = {15, 0, 4, 8, 11, 1, 5, 2, 6, 10, 14, 3, 7, 9};
  int word = led_word();
  for (int i = 0; i < 14; ++i) {
    bool bit = (word >> kBits[i]) & 1;
    bool lit = i == 0 ? bit : !bit;
    text += "local";
    text += std::to_string(i);
    text += lit ? " on\n" : " off\n";
  }
  const led* all = leds();
  for (int n = 1; n < kLedCount; ++n) {
    const led& l = all[n];
    if (l.state.empty()) continue;
    text += "led";
    text += std::to_string(n);
    text += ' ';
    text += l.state.c_str();
    if (l.state == "blink") {
      text += ' ';
      text += std::to_string(l.period);
      text += l.lit ? " lit" : " dark";
    }
    if (!l.colour.empty()) {
      text += ' ';
      text += l.colour.c_str();
    }
    text += '\n';
  }
  const bool same = text == written.leds;
  if (!same) written.leds = platform::leds_write(text) ? text : std::string();
  written.led_inputs = inputs;
  written.led_inputs_known = same || !written.leds.empty();
}

void led_output(int n, bool lit) {
  leds()[n].lit = lit;
  ++g_led_changes;
  if (n <= kKeyLeds) {
    set_local_led(n, lit);  // writes the LED file
  } else {
    expansion_module_led((n - kKeyLeds - 1) / kModuleLeds, (n - kKeyLeds - 1) % kModuleLeds, lit);
    write_led_file();
  }
}

void led_blink_cb(uint32_t n, uint32_t half) {
  if (n >= static_cast<uint32_t>(kLedCount)) return;
  led_output(static_cast<int>(n), !leds()[n].lit);
  leds()[n].timer.start(half, led_blink_cb, n, half);
}

// ---- DSP ------------------------------------------------------------------

dtmf_sequence& generated_dtmf() {
  static dtmf_sequence s;
  return s;
}
lid::timeout g_dtmf_timer;

void dtmf_timer_cb(uint32_t, uint32_t) {
  int64_t now = lid::TickTime::now().ms();
  generated_dtmf().tick(now, [](bool press, char key) { dsp_dtmf_key(press, key); });
  if (generated_dtmf().active()) g_dtmf_timer.start(100, dtmf_timer_cb, 0, 0);
}

// ---- keys -----------------------------------------------------------------

int8_t g_key_map[256];
bool g_key_map_ready = false;

void key_map_identity() {
  for (int i = 0; i < 256; ++i) g_key_map[i] = static_cast<int8_t>(i);
  g_key_map_ready = true;
}

struct key_name {
  const char* setting;
  const char* name;
  char key;
};

// The remapping settings, the key names their values use, and the keys.
const key_name kKeyNames[] = {
    {"key_f1_remapped", "f1", 'a'},
    {"key_f2_remapped", "f2", 'b'},
    {"key_f3_remapped", "f3", 'c'},
    {"key_f4_remapped", "f4", 'd'},
    {"key_f5_remapped", "f5", 'e'},
    {"key_cancel_remapped", "cancel", 'g'},
    {"key_enter_remapped", "enter", 'h'},
    {"key_left_remapped", "left", 'i'},
    {"key_right_remapped", "right", 'j'},
    {"key_up_remapped", "up", 'k'},
    {"key_down_remapped", "down", 'l'},
    {"key_record_remapped", "record", 'm'},
    {"key_retrieve_remapped", "retrieve", 'n'},
    {"key_mute_remapped", "mute", 'o'},
    {"key_speaker_remapped", "speaker", 'p'},
    {"key_headset_remapped", "headset", 'q'},
    {"key_redial_remapped", "redial", 'r'},
    {"key_dnd_remapped", "dnd", 's'},
    {"key_directory_remapped", "directory", 't'},
    {"key_help_remapped", "help", '?'},
    {"key_menu_remapped", "menu", 'v'},
    {"key_qelt_remapped", "qelt", 'w'},
    {"key_transfer_remapped", "transfer", 'x'},
    {"key_settings_remapped", "settings", 'u'},
    {"key_conference_remapped", "conference", '&'},
    {"key_hold_remapped", "hold", '~'},
    {"key_vol_up_remapped", "volume up", '+'},
    {"key_vol_down_remapped", "volume down", '-'},
    {"key_0_remapped", "0", '0'},
    {"key_1_remapped", "1", '1'},
    {"key_2_remapped", "2", '2'},
    {"key_3_remapped", "3", '3'},
    {"key_4_remapped", "4", '4'},
    {"key_5_remapped", "5", '5'},
    {"key_6_remapped", "6", '6'},
    {"key_7_remapped", "7", '7'},
    {"key_8_remapped", "8", '8'},
    {"key_9_remapped", "9", '9'},
    {"key_star_remapped", "*", '*'},
    {"key_hash_remapped", "#", '#'},
};

}  // namespace

// ---- display ----------------------------------------------------------------

void lcd_open(const str& device) {
  lcd_clear();
  display().fd = platform::device_open(device.c_str(), O_RDONLY);
  display().contrast = kDefaultContrast;
}

int lcd_fd() { return display().fd; }

void lcd_clear() {
  memset(display().pixels, 0, sizeof display().pixels);
  for (str& r : display().rows) r = str();
  mark_all_dirty();
  lcd_flush();
}

void lcd_draw_text(int column, int row, const str& text) {
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) return;
  bool inverse = false;
  for (int i = 0; i < text.length() && column + i < kTextColumns; ++i) {
    int code = static_cast<unsigned char>(text[i]);
    if (code == 14 || code == 15) {
      inverse = code == 14;
      continue;
    }
    draw_cell(6 * (column + i), 9 * row, code, inverse);
  }
  str& line = display().rows[row];
  while (line.length() < column) line.append(' ');
  str out = line.left(column) + text.left(kTextColumns - column);
  if (line.length() > out.length()) out.append(line.substr(out.length()));
  line = out;
}

void lcd_draw_bitmap(int x, int y, int w, int h, const str& bytes) {
  if (bytes.empty() || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > kWidth || y + h > kHeight) return;
  put_block(x, y, w, h, bytes.c_str(), bytes.length());
  lcd_flush();
}

void lcd_flush() {
  host_lcd& d = display();
  forget_other_root();
  bool changed = !files_written().display;
  if (!d.any_dirty && !changed) return;
  d.any_dirty = false;
  for (int page = 0; page < kTileRows; ++page) {
    for (int t = 0; t < kTileColumns; ++t) {
      if (!d.dirty[page][t]) continue;
      uint8_t record[35];
      record[0] = static_cast<uint8_t>(t * 32);
      record[1] = static_cast<uint8_t>(page);
      record[2] = 32;
      for (int k = 0; k < 4; ++k) {
        // Eight rows of one frame byte, row `bit` in byte `bit`: transposed,
        // byte 7 - j holds column j with row `bit` in bit `bit`.
        uint64_t block = 0;
        for (int bit = 0; bit < 8; ++bit)
          block |= static_cast<uint64_t>(d.pixels[(page * 8 + bit) * 16 + t * 4 + k]) << (8 * bit);
        block = transpose_bits(block);
        for (int j = 0; j < 8; ++j) record[3 + k * 8 + j] = static_cast<uint8_t>(block >> (8 * (7 - j)));
      }
      platform::display_write_tile(record);
      d.dirty[page][t] = false;
      changed = true;
    }
  }
  if (!changed) return;
  if (g_commit_holds > 0) g_commit_due = true;
  else files_written().display = platform::display_commit();
}

void lcd_hold_commits() { ++g_commit_holds; }

void lcd_release_commits() {
  if (g_commit_holds > 0) --g_commit_holds;
  if (g_commit_holds > 0 || !g_commit_due) return;
  g_commit_due = false;
  forget_other_root();
  files_written().display = platform::display_commit();
}

namespace {
void animation_step(uint32_t user, uint32_t) {
  for (animation* a : display().animations) {
    if (a->id != user) continue;
    int size = ((a->w + 7) / 8) * a->h;
    int count = size > 0 ? a->frames.length() / size : 0;
    if (count == 0) return;
    a->frame = (a->frame + 1) % count;
    put_block(a->x, a->y, a->w, a->h, a->frames.c_str() + a->frame * size, size);
    lcd_flush();
    a->timer.start(static_cast<uint32_t>(a->period), animation_step, user, 0);
    return;
  }
}
}  // namespace

void lcd_animation_start(int x, int y, int w, int h, const str& frames, int period) {
  int size = ((w + 7) / 8) * h;
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > kWidth || y + h > kHeight || frames.length() < size) return;
  static uint32_t next_id = 0;
  animation* a = new animation;
  a->id = ++next_id;
  a->x = x;
  a->y = y;
  a->w = w;
  a->h = h;
  a->frames = frames;
  a->period = period > 0 ? period : 250;
  display().animations.push_back(a);
  put_block(x, y, w, h, frames.c_str(), size);
  lcd_flush();
  a->timer.start(static_cast<uint32_t>(a->period), animation_step, a->id, 0);
}

int lcd_animation_count() { return display().animations.size(); }

void lcd_flush_items() {
  for (animation* a : display().animations) {
    a->timer.stop();
    for (int r = 0; r < a->h; ++r)
      for (int c = 0; c < a->w; ++c) set_pixel(a->x + c, a->y + r, false);
    delete a;
  }
  display().animations.clear();
  lcd_flush();
}

void lcd_set_contrast(int value) {
  if (value < 0) value = 0;
  if (value > 31) value = 31;
  int target = value;
  if (mac_text_to_number(env_read("ethaddr")) > kLowContrastSerial) target = value >= 2 ? value - 2 : 0;
  // The controller moves one step at a time.
  while (display().contrast != target) display().contrast += display().contrast < target ? 1 : -1;
  write_led_file();
}

int lcd_contrast() { return display().contrast; }

void lcd_set_backlight(bool on) {
  display().backlight = on;
  set_local_led(0, on);
}

namespace {

// The colour word of an LED line: a short name of letters and underscores
// in lower case, else none.
str led_colour_word(const str& colour) {
  str word = colour.trim().to_lower();
  if (word.length() > 16) return str();
  for (int i = 0; i < word.length(); ++i)
    if (!((word[i] >= 'a' && word[i] <= 'z') || word[i] == '_')) return str();
  return word;
}

}  // namespace

void lcd_set_led(const str& led_text, const str& state, int period, const str& colour) {
  long n = led_text.to_long();
  if (n < 1 || n >= kLedCount) return;
  led& l = leds()[n];
  str s = state.to_lower();
  if (s == "on" || s == "off") {
    l.timer.stop();
    l.state = s;
    l.colour = s == "on" ? led_colour_word(colour) : str();
    led_output(static_cast<int>(n), s == "on");
  } else if (s == "blink") {
    l.timer.stop();
    l.state = s;
    l.colour = led_colour_word(colour);
    l.period = period == 0 ? 250 : period;
    led_output(static_cast<int>(n), true);
    int half = l.period / 2;
    if (half >= 1 && half <= 4999) {
      // Not below one clock tick: a timer due at once would fire again at once.
      int tick = 1000 / lid::TickTime::ticks_per_second;
      if (half < tick) half = tick;
      l.timer.start(static_cast<uint32_t>(half), led_blink_cb, static_cast<uint32_t>(n), static_cast<uint32_t>(half));
    }
  }
}

void leds_local_word_sent(int word) {
  g_local_word_sent = word;
  write_led_file();
}

void call_timer_reset() {}

str lcd_row_text(int row) { return row >= 0 && row < kTextRows ? display().rows[row] : str(); }

bool lcd_pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
  return (display().pixels[y * 16 + x / 8] & (0x80 >> (x % 8))) != 0;
}

// ---- DSP ----------------------------------------------------------------------

void dsp_init() { media_dsp().init(); }

int dsp_audio_device() { return media_dsp().audio_device(); }

void dsp_set_audio_device(int kind, int route) {
  media_dsp().set_audio_device(kind, route);
  if (kind == 3) {
    mixer_mode = 0;
    g_dtmf_timer.stop();
    generated_dtmf().stop();
  }
}

int dsp_audio_mode() { return media_dsp().audio_mode(); }

void dsp_set_audio_mode(int mode) { media_dsp().set_audio_mode(mode); }

void dsp_play_tone(int on, int slot, int frequency, int on_ms, int frequency2, int off_ms) {
  media_dsp().play_tone(on != 0, slot, frequency, on_ms, frequency2, off_ms);
}

void dsp_set_output_level(int level) { media_dsp().set_output_level(level); }

void dsp_set_volume(int level) { media_dsp().set_volume(level); }

void dsp_dtmf_key(bool press, int key) {
  if (!press) {
    media_dsp().local_dtmf(false, 0, local_dtmf_volume);
    media_dtmf_key(false, static_cast<char>(key));
    return;
  }
  // Only a dial key sounds: the hook switch ('y', 'z') and the function
  // keys have no release that would end a tone.
  int low = 0, high = 0;
  if (media_dsp().audio_device() == 3 || !is_dial_key(key, false) ||
      !dtmf_frequencies(static_cast<char>(key), low, high))
    return;
  media_dtmf_key(true, static_cast<char>(key));
  // The local tone sounds while no stream runs or a running stream carries
  // DTMF (in band or as RTP events); for other streams only when local DTMF
  // is switched on.
  bool running = false, carried = false;
  for (int c = 0; c < 2; ++c) {
    const media_channel& m = media_record(c).media;
    if (!m.running()) continue;
    running = true;
    if (m.config().dtmf_type == 1 || m.config().dtmf_type == 2) carried = true;
  }
  if (!running || carried || local_dtmf_enabled) media_dsp().local_dtmf(true, static_cast<char>(key), local_dtmf_volume);
}

void dtmf_play_sequence(const str& text) {
  g_dtmf_timer.stop();
  if (media_dsp().local_dtmf_active()) dsp_dtmf_key(false, 0);
  generated_dtmf().start(text, lid::TickTime::now().ms());
  dtmf_timer_cb(0, 0);
}

bool dtmf_sequence_active() { return generated_dtmf().active(); }

void voice_command_read(int fd) {
  char buffer[2048];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0) return;
  // The software DSP sends no messages; a device DSP's status messages
  // are logged.
  lid_log(8, "DSP message of %d bytes\n", static_cast<int>(n));
}

void voice_channel_read(int channel, int fd) {
  char buffer[2048];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0 || channel < 0 || channel > 1) return;
  // Recorded 16-bit samples of the channel go to the media engine's mix.
  int count = static_cast<int>(n) / 2;
  int16_t samples[1024];
  memcpy(samples, buffer, static_cast<size_t>(count) * 2);
  media_dsp().play_frame(channel, samples, count);
}

// ---- port lines ---------------------------------------------------------------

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

// ---- key remapping ------------------------------------------------------------

void set_key_remap(int key, int value) {
  if (!g_key_map_ready) key_map_identity();
  g_key_map[key & 0xff] = static_cast<int8_t>(value);
}

int key_by_remap_name(const str& name) {
  str n = name.trim();
  for (const key_name& k : kKeyNames)
    if (n == k.name) return k.key;
  return -1;
}

void load_key_remapping() {
  key_map_identity();
  for (const key_name& k : kKeyNames) {
    str value = get_setting(k.setting);
    if (value.empty()) continue;
    int to = key_by_remap_name(value);
    if (to < 0) {
      lid_log(4, "%s: unknown key name \"%s\"\n", k.setting, value.c_str());
      continue;
    }
    if (to != k.key) set_key_remap(k.key, to);
  }
}

bool keypad_read_key(int& scan_code, int& key) {
  scan_code = -1;
  key = -1;
  if (!platform::host_mode() || key_fifo_fd < 0) return false;
  std::string line;
  while (platform::key_fifo_next_line(key_fifo_fd, line)) {
    str text(line.c_str());
    if (text.field(1, ' ') == "UP") continue;
    int code = key_code_of_name(text.field(0, ' '));
    if (code < 0) continue;
    scan_code = code;
    key = remap_key(code);
    return true;
  }
  return false;
}

bool keypad_next_release(int& key) {
  key = 0;
  if (!platform::host_mode()) {
    int event = 0;
    bool got = false;
    keypad_read_event(event, got);
    // The keypad sets bit 7 on a press.
    if (!got || (event & 0x80) != 0) return false;
    key = event & 0x7f;
    return true;
  }
  if (key_fifo_fd < 0) return false;
  std::string line;
  while (platform::key_fifo_next_line(key_fifo_fd, line)) {
    str text = str(line.c_str()).trim();
    if (text.field(1, ' ') == "DOWN") continue;
    int code = key_code_of_name(text.field(0, ' '));
    if (code < 0) continue;
    key = remap_key(code);
    return true;
  }
  return false;
}

int remap_key(int key) {
  if (!g_key_map_ready) key_map_identity();
  return g_key_map[key & 0xff];
}

// ---- flash ----------------------------------------------------------------------

unsigned crc32_update(unsigned previous, const char* bytes, unsigned length) {
  (void)previous;  // always called with 0
  if (bytes == nullptr) return 0;
  return crc32(bytes, length);
}

int mtd_erase(int fd, long offset, long count, int flags) {
  (void)flags;
  platform::mtd_geometry info;
  int rc = platform::mtd_get_info(fd, info);
  if (rc != 0) return rc;
  uint32_t start = static_cast<uint32_t>(offset);
  uint32_t length = count < 0 ? info.size - (start < info.size ? start : info.size)
                              : static_cast<uint32_t>(count) * info.erase_size;
  if (length == 0) return 0;
  return platform::mtd_erase_range(fd, start, length);
}
