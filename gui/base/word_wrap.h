#pragma once
// Word wrap for the 128-pixel display, measured in the canvas's fonts.

#include "core/str.h"

// The text's words in lines of at most `width` pixels in `font`, joined by
// line feeds. Words are runs between blanks; a word wider than a line is
// cut after its last character that is not a letter, digit or underscore
// that fits. Where a single character is wider than a line, the rest of
// the text is left out.
str wrap_text(int width, const str& text, int font);

// The head of the text that fits `width` pixels, cut back to end after its
// last character that is not a letter, digit or underscore; empty when
// `width` is not positive.
str cut_last_word(int width, const str& text, int font);
