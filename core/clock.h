#pragma once
// The one monotonic clock of the system. Every timer reads clock_now_ms();
// tests switch to a manual clock and step it.

#include <cstdint>

// Milliseconds on CLOCK_MONOTONIC (or the manual clock when it is on).
int64_t clock_now_ms();

// Turns the manual clock on or off. Turning it on starts it at the current
// monotonic time, so values never jump backwards for a running program.
void clock_set_manual(bool on);
bool clock_is_manual();

// Steps the manual clock forward (negative steps are ignored). No effect
// while the real clock is in use.
void clock_advance_ms(int64_t ms);

// Sets the manual clock to an absolute value (tests that want round figures).
void clock_set_ms(int64_t ms);
