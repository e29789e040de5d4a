#pragma once
// Soft-key ids (indexes into gui_display::softkey_labels) that the GUI core
// names, after their key names (F_OK is ok ...); id 0 is an empty position.

namespace fkey_enum {
enum : int {
  ok = 1,
  cancel = 2,
  up = 5,
  down = 6,
  back = 8,
  none2 = 10,
  redial = 13,
  dleft = 31,
  dright = 32,
  redirect = 35,
  digits_mode = 36,
  lower_mode = 37,
  upper_mode = 38,
  call_completion = 59,
  remote_f1 = 60,
  dual_audio_on = 66,
  dual_audio_off = 67,
  dialog = 68,
  rec_start = 69,
  rec_stop = 70,
  redirect_on = 76,
  redirect_off = 77,
  contactpool = 88,
  status = 92,
  idle_f1 = 93,  // 93..96: the idle keys with XML definitions
};
}  // namespace fkey_enum
