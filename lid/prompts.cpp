#include "lid/prompts.h"

#include <cstring>
#include <string>

#include "lid/devices.h"
#include "lid/handlers.h"
#include "lid/lidutil.h"

namespace {

constexpr int kWaitSteps = 6000;
constexpr int kStepMs = 50;

}  // namespace

int wait_key_release() {
  for (int i = 0; i < kWaitSteps; ++i) {
    int key = 0;
    if (keypad_next_release(key)) return key;
    lid_sleep_ms(kStepMs);
  }
  return 0;
}

void wait_any_key() { wait_key_release(); }

void show_step(const str& text) {
  lcd_clear();
  lcd_draw_text(0, 1, text);
  lcd_flush();
}

void show_two_lines(const str& text1, const str& text2) {
  lcd_clear();
  lcd_draw_text(0, 1, text1);
  lcd_draw_text(0, 2, text2);
  lcd_flush();
}

void show_flash_result(int result, int error, const str& text, bool wait_for_key) {
  lcd_clear();
  if (result >= 0) {
    lcd_draw_text(0, 1, text + " done");
    lcd_flush();
    lid_sleep(1);
    return;
  }
  lcd_draw_text(0, 1, text + " failed");
  lcd_draw_text(0, 2, str("errtxt: ") + strerror(error));
  lcd_draw_text(0, 3, "errno:  " + str(error, 0));
  lcd_flush();
  if (wait_for_key) {
    wait_any_key();
    lcd_clear();
  } else {
    lid_sleep(3);
  }
}

int flash_step_result(int result, int error, const str& text, int level) {
  if (result < 0) lid_log(level, "%s nok: errtxt: %s errno: %d\n", text.c_str(), strerror(error), error);
  return result;
}
