#pragma once
// The type words that begin a function key's setting ("dest 123",
// "blf sip:200@host"), and the minibrowser's reader that strips one.

#include "core/smap.h"
#include "core/str.h"

// The 23 known type words; lookups ignore ASCII case.
extern const sset<str> fkey_type_names;

// The minibrowser function "remove_cmd": the text after the first blank
// when the word before it is a type word, else the whole text.
str mb_remove_cmd(const str& text);
