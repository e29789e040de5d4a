#pragma once
// Random values. Everything used as a tag, branch, Call-ID, nonce, password
// or key comes from random_fill()/random_bytes() (the kernel's CSPRNG);
// random_int() and random_ms() use random() and serve non-secret choices
// such as jitter only.

#include <cstddef>
#include <cstdint>

#include "core/str.h"

// Fills the buffer from getrandom() (small draws from a block of its bytes,
// each byte given out once). The program stops when the kernel gives no
// random bytes at all rather than go on with guessable values.
void random_fill(void* buffer, size_t n);
// n random bytes (empty for n < 1).
str random_bytes(int n);

// n characters from "0123456789abcdefghijklmnopqrstuvwxyz" (CSPRNG).
str random_alnum(int n);
void random_alnum(str& out, int n);
// 32 random lower-case hex digits (CSPRNG).
str random_hex32();
// A random (version 4) UUID in lower-case hex: 32 digits, or with dashes
// the 8-4-4-4-12 form of 36 characters (CSPRNG).
str random_uuid(bool dashes);

// a + (b - a + 1) * r truncated, r = random() / 2^31: an integer in [a, b].
int random_int(int a, int b);
// (a + (b - a) * r) * 1000 truncated: milliseconds in [a * 1000, b * 1000).
int random_ms(int a, int b);

// The core's own Wichmann-Hill generator: random_seed() seeds it from a
// 32-bit value, random_wh() gives the next value in [0, 1).
void random_seed(uint32_t seed);
double random_wh();
