/*
 * Turns BDF text into glyphs placed in a common cell and keeps a small table of built-in fonts
 * parsed on demand. bitmap_font::parse walks the text line by line, collects the encoding, box and
 * advance of a glyph, and builds its rows when BITMAP arrives. builtin_font runs that parser at
 * most once per name until release_builtin_fonts resets the table.
 */
#include "platform/bitmap_font.h"

#include <charconv>
#include <memory>
#include <string>

#include "platform/builtin_fonts.h"

namespace platform {
namespace {

// Takes a line off the front of text. "AB\r\nCD" yields "AB" and leaves "CD"; a last line without
// LF is returned whole and leaves text empty, which ends the callers' loops.
std::string_view next_line(std::string_view& text) {
  size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The keyword of a line and the text after its first blank.
std::string_view keyword(std::string_view line, std::string_view& rest) {
  size_t blank = line.find(' ');
  rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  return line.substr(0, blank);
}

// Reads up to `n` blank-separated integers; false when fewer are there.
bool read_ints(std::string_view text, int* out, int n) {
  for (int i = 0; i < n; ++i) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out[i]);
    // Numbers read before the failure stay in out, so callers reset what they need.
    if (ec != std::errc()) return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
  }
  return true;
}

bool hex_value(std::string_view text, uint32_t& out) {
  // Eight digits fill the 32 bits of out. The whole line must be hex, so trailing blanks also
  // fail.
  if (text.empty() || text.size() > 8) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool bitmap_font::parse(std::string_view bdf) {
  glyphs_.clear();
  ascent_ = descent_ = 0;
  bool have_ascent = false;
  bool have_descent = false;
  // The glyph being read: its encoding (-1 none), box and advance.
  int code = -1;
  int box[4] = {0, 0, 0, 0};
  int advance = 0;
  while (!bdf.empty()) {
    std::string_view rest;
    std::string_view word = keyword(next_line(bdf), rest);
    if (word == "FONT_ASCENT") {
      have_ascent = read_ints(rest, &ascent_, 1);
    } else if (word == "FONT_DESCENT") {
      have_descent = read_ints(rest, &descent_, 1);
    } else if (word == "STARTCHAR") {
      code = -1;
      advance = 0;
      box[0] = box[1] = box[2] = box[3] = 0;
    } else if (word == "ENCODING") {
      if (!read_ints(rest, &code, 1)) code = -1;
    } else if (word == "DWIDTH") {
      if (!read_ints(rest, &advance, 1)) advance = 0;
    } else if (word == "BBX") {
      // With an empty box BITMAP takes no lines, and the hex lines pass through the main loop as
      // unknown words.
      if (!read_ints(rest, box, 4)) box[0] = box[1] = 0;
    } else if (word == "BITMAP") {
      bitmap_glyph g;
      g.code = static_cast<uint32_t>(code);
      g.advance = advance;
      // The cell height is needed now, so FONT_ASCENT and FONT_DESCENT must come before the first
      // BITMAP. With ascent 8 and descent 2, a box of height 6 at y offset -2 starts at row 8 -
      // (-2 + 6) = 4 and fills rows 4 to 9.
      int height = ascent_ + descent_;
      g.rows.assign(static_cast<size_t>(height > 0 ? height : 0), 0);
      bool usable = code >= 0 && box[0] >= 0 && box[0] <= 16 && height > 0;
      // Bitmap row r lands on cell row ascent - (yoff + h) + r.
      int top = ascent_ - (box[3] + box[1]);
      for (int r = 0; r < box[1] && !bdf.empty(); ++r) {
        std::string_view hex = next_line(bdf);
        uint32_t bits = 0;
        int bit_count = static_cast<int>(hex.size()) * 4;
        if (!hex_value(hex, bits) || bit_count < box[0]) {
          usable = false;
          // The loop goes on after a bad line so that all rows of the glyph are consumed.
          continue;
        }
        int y = top + r;
        if (!usable || y < 0 || y >= height) continue;
        for (int c = 0; c < box[0]; ++c) {
          int x = box[2] + c;
          // The leftmost pixel is the line's highest bit. For "90" with width 4 and x offset 1,
          // columns 0 and 3 are set and land on x 1 and 4, giving 0x4800.
          if ((bits >> (bit_count - 1 - c)) & 1u)
            if (x >= 0 && x < 16) g.rows[static_cast<size_t>(y)] |= static_cast<uint16_t>(0x8000u >> x);
        }
      }
      // A later glyph with the same code replaces the earlier one.
      if (usable) glyphs_[g.code] = std::move(g);
      code = -1;
    }
  }
  if (!have_ascent || !have_descent || ascent_ < 0 || descent_ < 0 || glyphs_.empty()) {
    glyphs_.clear();
    ascent_ = descent_ = 0;
    return false;
  }
  return true;
}

const bitmap_glyph* bitmap_font::find(uint32_t code) const {
  auto it = glyphs_.find(code);
  return it == glyphs_.end() ? nullptr : &it->second;
}

namespace {

struct builtin_entry {
  std::string_view name;
  std::unique_ptr<bitmap_font> font;
  // Remembers failures too: a font with no usable text is not parsed again and stays null.
  bool tried = false;
};

builtin_entry g_builtin[] = {{"6x10", nullptr}, {"5x7", nullptr}, {"5x8", nullptr}, {"8x16", nullptr}};

}  // namespace

const bitmap_font* builtin_font(std::string_view name) {
  for (builtin_entry& e : g_builtin) {
    if (e.name != name) continue;
    if (!e.tried) {
      e.tried = true;
      std::string_view text = builtin_bdf(name);
      auto font = std::make_unique<bitmap_font>();
      if (!text.empty() && font->parse(text)) e.font = std::move(font);
    }
    return e.font.get();
  }
  return nullptr;
}

// Destroys the fonts, so pointers obtained from builtin_font or from find on those fonts must no
// longer be used.
void release_builtin_fonts() {
  for (builtin_entry& e : g_builtin) {
    e.font.reset();
    e.tried = false;
  }
}

}  // namespace platform
