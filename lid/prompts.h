#pragma once
// What lid shows on its display while it works alone (update, start-up
// steps) and its waits for a key.

#include "core/str.h"

// A key release within 300 seconds (6000 x 50 ms): the key, or 0.
int wait_key_release();
void wait_any_key();
// Clear, the text in row 1, flush.
void show_step(const str& text);
// Clear, the texts in rows 1 and 2, flush.
void show_two_lines(const str& text1, const str& text2);
// result >= 0: "<text> done" for a second; otherwise "<text> failed" with
// the system's error text and number, then a key wait (wait_for_key) or
// 3 seconds.
void show_flash_result(int result, int error, const str& text, bool wait_for_key);
// Logs a failed step (result < 0) with its error; returns result.
int flash_step_result(int result, int error, const str& text, int level);
