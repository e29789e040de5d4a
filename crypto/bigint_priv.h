#pragma once
// What the big-number files share.

#include "crypto/bigint.h"

// Returns the code of a failing step.
#define BI_TRY(expr)                       \
  do {                                     \
    int bi_err_ = (expr);                  \
    if (bi_err_ != BIGINT_OK) return bi_err_; \
  } while (0)

// A temporary record: zeroes only what is needed (bigint_init_size).
struct bigint_temp : bigint {
  explicit bigint_temp(int n = 0) { bigint_init_size(this, n); }
};
