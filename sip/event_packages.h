#pragma once
// Free functions of the event packages: the feature-event package's
// switch and the fixed-point product of advice of charge.

#include "core/str.h"

class sip_config;

// The identity index's `dfks` setting (false outside 0..11).
bool dfks_enabled(const sip_config& config, int identity);
// An unsigned amount times a decimal multiplier (either "." or "," as its
// separator, which the product keeps), to three decimals with trailing
// zeros dropped. An empty amount gives empty; an empty multiplier the
// amount unchanged.
str aoc_multiply(const str& amount, const str& multiplier);
