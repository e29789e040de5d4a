#pragma once
// The dispatcher of lid's messages (phone::handle_lpcp does the framing).

#include <cstdint>

#include "core/str.h"

class phone;

// Acts on one complete message by its first words. False for a message
// that changed nothing the phone shows (a port report as the last one).
bool dispatch_lpcp_message(phone& ph, const str& message);
// "EK" and key + (keypad - 1) * 42; a keypad other than 1 to 3 counts as 1.
str expansion_key_name(const str& keypad, const str& key);
// The first four bytes of the text as a big-endian number (missing bytes 0).
uint32_t random_seed_of(const str& rand);
