#include "lid/dev_serial.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"
#include "lid/phoneapp_link.h"
#include "lid/settings_files.h"
#include "lid/timer_queue.h"
#include "platform/host_devices.h"

namespace {

constexpr int kMaxModules = 7;

bool g_detecting = false;
int g_module_count = 0;
int g_module_version = 0;
lid::timeout g_report_timer;

void serial_write(const str& bytes) {
  if (serial_fd <= 0) return;
  int done = 0;
  while (done < bytes.length()) {
    ssize_t n = write(serial_fd, bytes.c_str() + done, static_cast<size_t>(bytes.length() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // write errors on the serial line are ignored
    done += static_cast<int>(n);
  }
}

void report_timer_cb(uint32_t, uint32_t) { ext_module_report_version(); }

}  // namespace

void ext_module_init() {
  g_module_count = 0;
  g_module_version = 0;
  if (serial_fd <= 0) return;
  g_detecting = true;
  serial_write("DET");
  g_report_timer.start(1000, report_timer_cb, 0, 0);
}

void expansion_module_set_version(int version) {
  if (!g_detecting) return;
  g_module_version = version;
  ++g_module_count;
  g_report_timer.start(1000, report_timer_cb, 0, 0);
}

void ext_module_report_version() {
  g_report_timer.stop();
  g_detecting = false;
  if (g_module_count > kMaxModules) g_module_count = kMaxModules;
  if (g_module_count == 0) return;
  str version = g_module_version < 3 ? "1." + str(g_module_version, 0) : "2." + str(g_module_version - 3, 0);
  lpcp_send_roda_ek_ver(lpcp_link_global(), version, g_module_count);
}

int expansion_module_count() { return g_module_count; }
int expansion_module_version() { return g_module_version; }

void expansion_module_led(int module, int key, bool lit) {
  if (module < 0 || module >= kMaxModules || key < 0 || key > 41) return;
  str frame(static_cast<char>(module + 32), static_cast<char>(key + 32), lit ? '1' : '0');
  serial_write(frame + "LED");
}

bool factory_test_command(const str& line, str& answer) {
  str cmd = line.trim();
  str w1 = cmd.field(0, ' ');
  str w2 = cmd.field(1, ' ');
  answer = "OK";
  if (w1 == "EXIT") return false;
  if (w1 == "LED" && (w2 == "ON" || w2 == "OFF") && cmd.field(2, ' ').empty()) {
    set_all_local_leds(w2 == "ON");
  } else if (w1 == "LED" && w2.to_long() > 0) {
    lcd_set_led(w2, cmd.field(2, ' '), static_cast<int>(cmd.field(3, ' ').to_long()));
  } else if (w1 == "DISPLAY" && w2 == "ON") {
    lcd_draw_bitmap(0, 0, 128, 64, str('\xff', 128 * 64 / 8));
  } else if (w1 == "DISPLAY" && w2 == "OFF") {
    lcd_clear();
  } else if (w1 == "DISPLAY" && w2 == "TEXT") {
    lcd_clear();
    lcd_draw_text(0, 3, cmd.field(2, ' ', true));
    lcd_flush();
  } else if (w1 == "CONTRAST" && !w2.empty()) {
    lcd_set_contrast(static_cast<int>(w2.to_long()));
  } else if (w1 == "TONE" && w2 == "OFF") {
    dsp_play_tone(0, 0, 0, 0, 0, 0);
    dsp_set_audio_device(3, 0);
  } else if (w1 == "TONE" && w2.to_long() > 0) {
    dsp_set_audio_device(2, 0);
    dsp_play_tone(1, 0, static_cast<int>(w2.to_long()), 1000, 0, 0);
  } else if (w1 == "MAC") {
    answer = "OK " + get_setting("mac", true);
  } else {
    answer = "ERROR unknown command " + w1.left(32);
  }
  return true;
}

void factory_test_mode() {
  lid_log(6, "factory test mode\n");
  keypad_poll_stop();
  lcd_clear();
  lcd_draw_text(0, 0, "Factory test");
  lcd_flush();
  if (serial_fd <= 0) return;
  serial_write("TEST READY\r\n");
  str line;
  for (;;) {
    pollfd fds[2] = {{serial_fd, POLLIN, 0}, {key_fifo_fd, POLLIN, 0}};
    int n = poll(fds, key_fifo_fd >= 0 ? 2 : 1, 1000);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (key_fifo_fd >= 0 && (fds[1].revents & POLLIN)) {
      std::string key;
      while (platform::key_fifo_next_line(key_fifo_fd, key))
        if (!key.empty()) serial_write("KEY " + str(key.c_str()) + "\r\n");
    }
    if (fds[0].revents & POLLIN) {
      char buffer[256];
      ssize_t got = read(serial_fd, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t i = 0; i < got; ++i) {
        char c = buffer[i];
        if (c != '\r' && c != '\n') {
          if (line.length() < 256) line.append(c);
          continue;
        }
        if (line.empty()) continue;
        str answer;
        bool more = factory_test_command(line, answer);
        line = str();
        serial_write(answer + "\r\n");
        if (!more) {
          lid_log(6, "factory test mode ended\n");
          return;
        }
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      break;  // nobody on the line any more
    }
  }
  lid_log(6, "factory test mode ended: serial line closed\n");
}
