#pragma once
// Montgomery multiplication and squaring for moduli of 8, 16 or 32 words
// (the halves and the whole of RSA-1024 and RSA-2048 keys) with MULX,
// fully unrolled: the product and its reduction column by column into
// three registers, no row passes over memory. Constant-time as
// crypto/montgomery: the same instructions for every value.

#include <cstdint>

#include "crypto/montgomery.h"

// Whether the functions below take a modulus of this many words (8, 16
// or 32); they need BMI2 and ADX, which the caller checks.
bool fixed_takes(int words);

// r = a x b / R mod m and r = a^2 / R mod m for a, b < m, for a modulus
// that fixed_takes; r may be a or b.
void fixed_mul(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a, const uint64_t* b);
void fixed_square(const montgomery_modulus& mod, uint64_t* r, const uint64_t* a);
