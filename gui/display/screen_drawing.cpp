// Screen drawing: word-wrapped text pages, the call, message and edit
// screens, beside the title and soft-key bars (softkeys.cpp). The
// display is 128 x 64; the title bar is at y 0, the body from y 16 (0
// without a title) to 39, the bottom line at y 40 and the soft-key bar at
// y 51. Font 9 is the text font (lines 9 pixels apart).

#include "gui/display/display.h"
#include "gui/base/word_wrap.h"
#include "gui/state/state_machine.h"

namespace {

// Composes whole screens on the shared canvas and wraps or cuts text to fit them. The call,
// message and edit screens clear the canvas, draw title and body, replace the soft-key row unless
// the first id is -1, draw the keys and flush last. draw_text_page follows the same order but
// leaves the flush to its caller. draw_number_line draws only the number of a call screen, taking
// the cursor from the typed text that subscribers report.
constexpr int kTextFont = 9;
constexpr int kLineStep = 9;

// Reads all four ids, so callers must pass a full array; they skip this call when the first id is
// -1.
list<int> key_list(const int keys[4]) { return list<int>{keys[0], keys[1], keys[2], keys[3]}; }

}  // namespace

str gui_display::fit_text_head(const str& text, int width, int font) { return Canvas::TruncateText(text, width, font); }

str gui_display::fit_text_tail(const str& text, int width, int font) {
  return Canvas::TruncateTextFront(text, width, font);
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte. For the bytes 61 C3 A9 it
// stops at C3 and returns 2; empty text gives 0.
int gui_display::utf8_last_char_length(const str& text) {
  int i = text.length();
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) --i;
  return text.length() - i;
}

int gui_display::text_width(const str& text, int font) const { return Canvas::TextWidth(font, text); }


str gui_display::cut_last_word(int width, const str& text, int font) const {
  return ::cut_last_word(width, text, font);
}

str gui_display::wrap_text(int width, const str& text, int font) const { return ::wrap_text(width, text, font); }

void gui_display::draw_wrapped_text(int x, int y, int width, int height, const str& text, int font) {
  str wrapped = wrap_text(width, text, font);
  // Only lines that fit completely are drawn: a height of 23 takes two lines (18 pixels), since a
  // third would need 27. The first empty line ends the drawing.
  for (int i = 0; kLineStep * (i + 1) <= height; ++i) {
    str line = wrapped.field(i, '\n', false, true, true);
    if (line.empty()) break;
    canvas.DrawText(x, y + kLineStep * i, font, line, false, true, -1);
  }
}

void gui_display::draw_text_page(bool framed, const str& title, const str& text, const int keys[4]) {
  canvas.Clear();
  if (keys[0] != -1) set_softkeys(key_list(keys), false);
  int top = 0;
  if (!title.empty()) {
    draw_title(title);
    top = 16;
  }
  int height = 39 - top;
  if (framed) {
    canvas.DrawHLine(1, top, 128, true);
    canvas.DrawHLine(1, 39, 128, true);
    canvas.DrawVLine(0, top + 1, height, true);
    canvas.DrawVLine(127, top + 1, height, true);
    // The text keeps clear of the frame. Under a title the height is 23 - 3 = 20, which still
    // holds two lines, as many as without a frame.
    draw_wrapped_text(2, top + 1, 124, height - 3, text, kTextFont);
  } else {
    draw_wrapped_text(0, top, 128, height, text, kTextFont);
  }
  draw_softkeys();
}

void gui_display::draw_number_line(int y, const str& text, int line_mode) {
  const display_typed_text typed = ask(&display_events::typed_text);
  const int edit_cursor = typed.edit_cursor;
  int p = edit_cursor;
  int blanks = 0;
  if (machine_.state == gui_state::edit_number && line_mode != 0 && text != typed.edit_text) {
    // A formatted number: the cursor steps over the characters that are
    // not digits.
    int skipped = 0;
    int i = 0;
    // Each typed digit first passes the separators before it. For "12 34" and cursor 3, one blank
    // is skipped and p becomes 3 + 1 = 4, just after the 3; with cursor 2 it stays before the
    // blank.
    for (int c = 0; c < edit_cursor; ++c) {
      while (i < text.length() && (text[i] < '0' || text[i] > '9')) {
        ++i;
        ++skipped;
      }
      if (i < text.length()) ++i;
    }
    p = edit_cursor + skipped;
    blanks = text.count_char(' ');
  }
  // A shown guess differs from the dialled text, so the cursor moves by the reported offset. The
  // clamps below keep the result within the text for left() and substr().
  if (line_mode != 0 && text != typed.dial_text) p += typed.guess_offset;
  if (p < 0) p = 0;
  if (p > text.length()) p = text.length();
  bool rtl = text.utf8_to_ucs2().ucs2_has_rtl();
  int w = 0;
  if (line_mode == 1) {
    // The character before the cursor is taken whole, even when it has several bytes; at position
    // 0 it is empty.
    int c = utf8_last_char_length(text.left(p));
    str before = text.left(p - c);
    str last = text.substr(p - c, c);
    str after = text.substr(p);
    // Cutting at the front keeps the end of the text, so the last c bytes of the result are still
    // the inverted character and can be removed to get the part before it.
    str fitted = fit_text_tail(before + last, Canvas::kWidth, kTextFont);
    str shown = fitted.left(fitted.length() - c);
    int ws = text_width(shown, kTextFont);
    int wl = text_width(last, kTextFont);
    int wa = text_width(after, kTextFont);
    canvas.DrawText(rtl ? 128 - ws : 0, y, kTextFont, shown, false, true, -1);
    // Right-to-left text is laid out from the right edge. With ws = 30 and wl = 6 the inverted
    // character starts at 30, or at 128 - 30 - 6 = 92 when mirrored.
    canvas.DrawText(rtl ? 128 - ws - wl : ws, y, kTextFont, last, true, true, -1);
    canvas.DrawText(rtl ? 128 - ws - wl - wa : ws + wl, y, kTextFont, after, false, true, -1);
  } else if (line_mode == 2) {
    // The limit of 125 leaves three of the 128 pixels for the cursor, so it stays visible at the
    // end of a long number.
    str shown = fit_text_tail(text.left(p), 125, kTextFont);
    str after = text.substr(p);
    w = text_width(shown, kTextFont);
    int cx = rtl ? 126 - w + 3 * blanks : w - 3 * blanks;
    canvas.DrawText(rtl ? 128 - w : 0, y, kTextFont, shown, false, true, -1);
    canvas.DrawText(rtl ? 125 - w - text_width(after, kTextFont) : w + 3, y, kTextFont, after, false, true, -1);
    canvas.DrawHLine(cx, y, 3, true);
    canvas.DrawHLine(cx, y + 9, 3, true);
    canvas.DrawVLine(cx + 1, y, 9, true);
  } else if (rtl) {
    canvas.DrawTextRight(0, y, kTextFont, text, false, true, -1);
  } else {
    canvas.DrawText(0, y, kTextFont, text, false, true, -1);
  }
}

void gui_display::draw_call_screen(const str& title, const str& main, const str& right, const str& left, int icon,
                                  const int keys[4], int line_mode) {
  canvas.Clear();
  draw_title(title);
  draw_number_line(17, main, line_mode);
  // The right and left texts share the line at y 40, so the right one is dropped when a left one
  // is given.
  if (!right.empty() && left.empty()) {
    // "04:37" takes the fixed cells, at 92, 98, 104, 110 and 116; a longer "1:04:37" is drawn
    // right-aligned instead.
    if (right.length() == 5 && right[2] == ':') {
      // A duration mm:ss in fixed 6-pixel cells, so that it does not jitter.
      for (int k = 0; k < 5; ++k) canvas.DrawTextCentered(92 + 6 * k, 40, kTextFont, right.substr(k, 1), false, true, -1);
    } else {
      canvas.DrawTextRight(8, 40, kTextFont, right, false, false, -1);
    }
  }
  const str typed = ask(&display_events::typed_text).edit_text;
  const bool connected = machine_.state == gui_state::connected;
  if (!left.empty()) {
    canvas.DrawText(0, 40, kTextFont, left, false, true, -1);
    // The left text takes the place of the typed digits, so subscribers are told to drop them.
    if (connected && !typed.empty()) events.raise(&display_events::typed_text_dropped);
  } else if (connected && !typed.empty()) {
    // With the setting off, "1234" shows as "****". Only the last 14 characters are drawn, so the
    // newest stay visible.
    str digits = settings_.setting_bool(sid::show_ivr_digits, -1) ? typed : str('*', typed.length());
    canvas.DrawText(0, 40, kTextFont, digits.right(14), false, true, -1);
  }
  if (keys[0] != -1) set_softkeys(key_list(keys), false);
  draw_softkeys();
  // The padlock is drawn after everything else and before the flush, and only when no left text is
  // shown.
  if (left.empty() && icon == 1) events.raise(&display_events::draw_lock_icon);
  flush(left.empty());
}

// With no left text and icon 0, the right text can show, no padlock is requested, and the flush
// includes the audio device's icon.
void gui_display::draw_plain_call_screen(const str& title, const str& main, const str& right, const int keys[4],
                                        int line_mode) {
  draw_call_screen(title, main, right, str(), 0, keys, line_mode);
}

void gui_display::draw_message_screen(const str& title, const str& text, const str& bottom, const int keys[4]) {
  canvas.Clear();
  draw_title(title);
  // Centres the single line around x 64: a width of 50 starts it at 64 - 25 = 39.
  canvas.DrawText(64 - text_width(text, kTextFont) / 2, 20, kTextFont, text, false, true, -1);
  if (!bottom.empty()) canvas.DrawTextRight(1, 40, kTextFont, bottom, false, false, -1);
  if (keys[0] != -1) set_softkeys(key_list(keys), false);
  draw_softkeys();
  flush(true);
}

void gui_display::draw_edit_screen(const str& title, const str& text, int cursor, const int keys[4]) {
  canvas.Clear();
  draw_title(title);
  // The cursor is a byte offset and is clamped to the text; within it, it must fall between
  // characters, or a multi-byte one would be split between head and tail.
  if (cursor < 0) cursor = 0;
  if (cursor > text.length()) cursor = text.length();
  str head = text.left(cursor);
  str tail = text.substr(cursor);
  int w = text_width(text, kTextFont);
  // A width of 40 gives x = 44; with a head 15 wide the cursor stands at 59 and the tail starts at
  // 62, past the 3-pixel cursor. Text of 128 pixels or more starts at 0.
  int x = w < Canvas::kWidth ? 64 - w / 2 : 0;
  int cx = x + text_width(head, kTextFont);
  canvas.DrawText(x, 20, kTextFont, head, false, true, -1);
  canvas.DrawText(cx + 3, 20, kTextFont, tail, false, true, -1);
  canvas.DrawHLine(cx, 20, 3, true);
  canvas.DrawHLine(cx, 29, 3, true);
  canvas.DrawVLine(cx + 1, 20, 9, true);
  if (keys[0] != -1) set_softkeys(key_list(keys), false);
  draw_softkeys();
  flush(true);
}
