#pragma once
// Montgomery exponentiation on 52-bit digits with the AVX-512 integer
// multiply-add instructions (IFMA), where the processor has them: eight
// digits a vector, the products' halves added without carries and the
// carries taken once per multiplication. Constant-time as
// crypto/montgomery: only the modulus' length steers the work, and the
// window table is read in full at each window.

#include <cstdint>

#include "crypto/montgomery.h"

// Whether the exponentiation below takes this modulus here: the processor
// has the instructions, they are allowed, and the modulus is at most 2078
// bits.
bool ifma_takes(const montgomery_modulus& mod);

// r[i] = base[i]^e[i] mod mod[i] for count (1 or 2) moduli that
// ifma_takes, of one bit length when there are two; the two run
// interleaved. base and r are plain values below the modulus (not in
// Montgomery form), mod[i]->words words each; each e[i] has exp_words
// words.
void ifma_pow(int count, const montgomery_modulus* const mod[], uint64_t* const r[], const uint64_t* const base[],
              const uint64_t* const e[], int exp_words);

// r = base^e mod m by square and multiply (not constant-time in e), for a
// modulus that ifma_takes; base (at most m) and r plain, r may be base.
void ifma_pow_public(const montgomery_modulus& mod, uint64_t* r, const uint64_t* base, const bigint& e);
