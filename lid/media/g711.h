#pragma once
// G.711 mu-law and A-law companding (ITU-T G.711), 16-bit linear samples.

#include <cstdint>

uint8_t linear_to_ulaw(int16_t sample);
int16_t ulaw_to_linear(uint8_t code);
uint8_t linear_to_alaw(int16_t sample);
int16_t alaw_to_linear(uint8_t code);
