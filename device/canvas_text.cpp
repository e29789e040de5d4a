// The text operations of the canvas: measuring, drawing and cutting text
// in the built-in fonts.

#include "core/log.h"
#include "device/bmp.h"
#include "device/canvas.h"
#include "device/font_table.h"

using font_table::glyph_start;
using font_table::glyph_width;
using font_table::usable_font;

namespace {

// The telephone symbols as 9x9 BMP files.
const Image& symbol_image(unsigned code) {
  static const char* const filled[9] = {" ####### ", "#########", "##  #  ##", "   ###   ", "  #####  ",
                                        " ####### ", " ####### ", " ####### ", "         "};
  static const char* const outline[9] = {" ####### ", "#       #", "##  #  ##", "   # #   ", "  #   #  ",
                                         " #     # ", " #     # ", " ####### ", "         "};
  static const char* const box[9] = {"#########", "#       #", "#       #", "#       #", "#       #",
                                     "#       #", "#       #", "#       #", "#########"};
  static const char* const crossed[9] = {"#########", "##     ##", "# #   # #", "#  # #  #", "#   #   #",
                                         "#  # #  #", "# #   # #", "##     ##", "#########"};
  static const Image images[4] = {Image(bmp_from_rows(filled, 9, 9)), Image(bmp_from_rows(outline, 9, 9)),
                                  Image(bmp_from_rows(box, 9, 9)), Image(bmp_from_rows(crossed, 9, 9))};
  switch (code) {
    case 0x260E:
      return images[0];
    case 0x260F:
      return images[1];
    case 0x2610:
      return images[2];
    default:
      return images[3];
  }
}

bool is_symbol(unsigned c) { return c == 0x260E || c == 0x260F || c == 0x2610 || c == 0x2612; }

// The codes of a text: its bytes for plain ASCII, else the big-endian
// pairs of its UCS-2 form (an odd last byte is dropped).
class text_codes {
 public:
  text_codes(const str& text, bool ascii, bool bidi)
      : ucs2_(ascii ? text : (bidi ? text.bidi_reorder(str::kBidiUcs2Out) : text.utf8_to_ucs2())),
        bytes_(reinterpret_cast<const unsigned char*>(ucs2_.data())),
        ascii_(ascii),
        count_(ascii ? ucs2_.length() : ucs2_.length() / 2) {}
  int count() const { return count_; }
  unsigned operator[](int k) const {
    return ascii_ ? bytes_[k] : (static_cast<unsigned>(bytes_[2 * k]) << 8) | bytes_[2 * k + 1];
  }

 private:
  str ucs2_;
  const unsigned char* bytes_;
  bool ascii_;
  int count_;
};

// Bytes 1 to 127 only: text whose bytes are its character codes.
bool plain_ascii(const str& text) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (int i = 0; i < text.length(); ++i)
    if (bytes[i] == 0 || bytes[i] >= 0x80) return false;
  return true;
}
// Where a code is drawn from: font and glyph; false for codes that have
// no place in any font.
bool glyph_of(unsigned c, int font, int& from_font, int& glyph) {
  if (c >= 2000) {
    from_font = 7;
    glyph = static_cast<int>(c - 2000);
  } else if (c >= 256 && c <= 1279) {
    from_font = 10;
    glyph = static_cast<int>(c - 256);
  } else if (c >= 1488 && c <= 1514) {
    from_font = 11;
    glyph = static_cast<int>(c - 1488);
  } else if (c <= 255) {
    from_font = font;
    glyph = c == 95 ? 45 : static_cast<int>(c);
  } else {
    return false;
  }
  return true;
}

int utf8_lead_length(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xe0) == 0xc0) return 2;
  if ((b & 0xf0) == 0xe0) return 3;
  if ((b & 0xf8) == 0xf0) return 4;
  return 1;
}

uint32_t big_endian_word(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The rows of a glyph cell: source bits from one word or two, written to
// one frame word or two. The glyph's mask and the flip lie inside the
// cell's mask.
template <bool kTwoSources, bool kTwoTargets>
void cell_rows(const unsigned char* src, int stride, uint32_t* w, int rows, int shift, int dst_shift,
               uint32_t glyph_mask, uint32_t flip, uint32_t keep0, uint32_t keep1) {
  for (; rows > 0; --rows, src += stride, w += 4) {
    uint32_t bits = big_endian_word(src) << shift;
    if constexpr (kTwoSources) bits |= big_endian_word(src + 4) >> (32 - shift);
    bits = (bits & glyph_mask) ^ flip;
    w[0] = (w[0] & keep0) | (bits >> dst_shift);
    if constexpr (kTwoTargets) w[1] = (w[1] & keep1) | (bits << (32 - dst_shift));
  }
}

// A glyph's columns start .. end - 1 and the blank column after it, drawn
// opaque at x over rows y .. y + image.height - 1 (invert flips both), one
// row at a time. False, with nothing drawn, where the cell is wider than a
// word or does not lie wholly inside the clip's columns.
bool draw_glyph_cell(Canvas& c, int x, int y, const Image& image, int start, int end, bool invert) {
  const int glyph = end - start;
  const int cell = glyph + 1;
  if (glyph <= 0 || cell > 32 || start < 0 || end > image.width) return false;
  if (x < c.clip_x || x + cell > c.clip_x + c.clip_w) return false;
  const int y0 = y < c.clip_y ? c.clip_y : y;
  const int y1 = y + image.height < c.clip_y + c.clip_h ? y + image.height : c.clip_y + c.clip_h;
  if (y0 >= y1) return true;  // every row clipped
  const uint32_t cell_mask = cell == 32 ? 0xffffffffu : ~(0xffffffffu >> cell);
  const uint32_t glyph_mask = ~(0xffffffffu >> glyph);
  const uint32_t flip = invert ? cell_mask : 0u;
  const int src_word = start >> 5;
  const int shift = start & 31;
  // The next source word only when the glyph's columns reach into it.
  const bool next_word = shift != 0 && shift + glyph > 32 && src_word + 1 < image.words_per_row;
  const int dst_shift = x & 31;
  const bool spill = dst_shift + cell > 32;
  const uint32_t keep0 = ~(cell_mask >> dst_shift);
  const uint32_t keep1 = spill ? ~(cell_mask << (32 - dst_shift)) : 0xffffffffu;
  const int stride = 4 * image.words_per_row;
  const unsigned char* src =
      reinterpret_cast<const unsigned char*>(image.data.data()) + (y0 - y) * stride + 4 * src_word;
  uint32_t* w = c.frame + 4 * y0 + (x >> 5);
  const int rows = y1 - y0;
  if (next_word) {
    if (spill) cell_rows<true, true>(src, stride, w, rows, shift, dst_shift, glyph_mask, flip, keep0, keep1);
    else cell_rows<true, false>(src, stride, w, rows, shift, dst_shift, glyph_mask, flip, keep0, keep1);
  } else if (spill) {
    cell_rows<false, true>(src, stride, w, rows, shift, dst_shift, glyph_mask, flip, keep0, keep1);
  } else {
    cell_rows<false, false>(src, stride, w, rows, shift, dst_shift, glyph_mask, flip, keep0, keep1);
  }
  return true;
}

// What one code adds to a text's width (see Canvas::TextWidth).
text_extent code_extent(int font, unsigned c) {
  text_extent e;
  if (is_symbol(c)) {
    e.symbols = 1;
    return e;
  }
  int from = 0;
  int glyph = 0;
  if (!glyph_of(c, font, from, glyph)) return e;
  int w = glyph < font_glyph_count(from) ? glyph_width(from, glyph) : 0;
  if (w == 0) {
    if (c == 32) {
      w = font == 0 ? 5 : 3;
    } else if (log_get_level(LOG_MOD_GUI) > 4) {
      log_printf(LOG_NOTICE, LOG_MOD_GUI, "Unicode character %02x%02x not found1", c >> 8, c & 0xff);
    }
  }
  e.glyphs = w;
  e.codes = 1;
  return e;
}

bool is_continuation(unsigned char b) { return (b & 0xc0) == 0x80; }

// The character at `at` (its byte and the continuation bytes after it):
// its length in bytes and its extent. A UTF-8 sequence never reaches past
// a byte that is no continuation byte, so characters measured one by one
// add up to the text measured whole.
text_extent char_extent(int font, const str& text, int at, int& length) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const int n = text.length();
  int end = at + 1;
  while (end < n && is_continuation(bytes[end])) ++end;
  length = end - at;
  if (length == 1 && bytes[at] < 0x80) return code_extent(font, bytes[at]);
  text_extent e;
  const text_codes codes(text.substr(at, length), false, false);
  for (int k = 0; k < codes.count(); ++k) e += code_extent(font, codes[k]);
  return e;
}

}  // namespace

int Canvas::TextWidth(int font, const str& text) {
  LoadFonts();
  font = usable_font(font);
  // Plain ASCII needs no conversion: its bytes are its character codes.
  const text_codes codes(text, plain_ascii(text), false);
  text_extent sum;
  for (int i = 0; i < codes.count(); ++i) {
    sum += code_extent(font, codes[i]);
    if (sum.symbols > 0) return sum.width();
  }
  return sum.width();
}

text_extent Canvas::TextExtent(int font, const str& text, int begin, int end) {
  LoadFonts();
  font = usable_font(font);
  if (end > text.length()) end = text.length();
  text_extent sum;
  int length = 0;
  for (int at = begin < 0 ? 0 : begin; at < end; at += length) sum += char_extent(font, text, at, length);
  return sum;
}

int Canvas::FitRun(int font, const str& text, int begin, int end, const text_extent& base, int width,
                   text_extent& run) {
  LoadFonts();
  font = usable_font(font);
  if (end > text.length()) end = text.length();
  run = text_extent();
  int at = begin < 0 ? 0 : begin;
  int length = 0;
  while (at < end) {
    text_extent next = run + char_extent(font, text, at, length);
    if ((base + next).width() > width) break;
    run = next;
    at += length;
  }
  return at;
}

void Canvas::record_text(int x, int y, const str& text) {
  str item;
  // Two positions and their blanks: one buffer for the whole item.
  item.reserve(text.length() + 24);
  item.append_decimal(x).append(' ').append_decimal(y).append(' ');
  item.append(text);
  screen_texts.push_back(item);
}

void Canvas::DrawText(int x, int y, int font, const str& text, bool invert, bool corner, int fill_end) {
  LoadFonts();
  record_text(x, y, text);
  font = usable_font(font);
  // Plain ASCII is in its order already and its bytes are its codes.
  const text_codes codes(text, plain_ascii(text), true);
  int h = font_table::fonts[font].height;
  int space = font == 0 ? 5 : 3;
  if (invert) {
    if (corner)
      DrawVLine(x, y + 1, h - 2, true);
    else
      DrawVLine(x, y, h, true);
    ++x;
  }
  // A letter that would pass the clip's right edge is not drawn, nor any
  // after it: texts are cut at a whole character, never inside one.
  const int right = clip_x + clip_w;
  const int count = codes.count();
  for (int index = 0; index < count; ++index) {
    const unsigned c = codes[index];
    const bool is_last = index == count - 1;
    if (c <= 32 && font != 8) {
      FillRect(x, y, space, h, invert);
      x += space;
      continue;
    }
    if (is_symbol(c)) {
      const Image& symbol = symbol_image(c);
      DrawImage(x, y + 1, symbol, 0, 128, false, true);
      continue;
    }
    int from = 0;
    int glyph = 0;
    if (!glyph_of(c, font, from, glyph)) return;
    if (from == 7 && glyph >= font_glyph_count(7)) {
      if (log_get_level(LOG_MOD_GUI) > 8)
        log_printf(LOG_DEBUG2, LOG_MOD_GUI, "Can't display character with code %d", static_cast<int>(c));
    } else if (glyph < font_glyph_count(from) && font_table::fonts[from].image != nullptr) {
      int start = glyph_start(from, glyph);
      int end = start + glyph_width(from, glyph);
      if (from == 9) {
        if ((c >= 192 && c <= 196) || (c >= 200 && c <= 204) || (c >= 217 && c <= 220)) end -= 1;
        if (c >= 210 && c <= 214) end -= 2;
        if (c == 205) start += 1;
        if (c == 207) {
          start += 1;
          end -= 1;
        }
      }
      if (end > start && x + (end - start) > right) break;
      const Image& image = *font_table::fonts[from].image;
      // The common case: glyph and its blank column in one pass.
      const bool plain_cell = c != 95 && !(corner && is_last) && image.height == h;
      if (plain_cell && draw_glyph_cell(*this, x, y, image, start, end, invert)) {
        x += end - start + 1;
        continue;
      }
      if (end > start) {
        DrawImage(x, c == 95 ? y + 3 : y, image, start, end, invert, true);
        x += end - start;
      }
    }
    if (corner && is_last)
      DrawVLine(x, y + 1, h - 2, invert);
    else
      DrawVLine(x, y, h, invert);
    ++x;
  }
  if (invert && fill_end > x) FillRect(x, y, fill_end - x, h, true);
}

void Canvas::DrawTextCentered(int x, int y, int font, const str& text, bool invert, bool corner, int fill_end) {
  int w = TextWidth(font, text);
  DrawText(w <= kWidth ? x - w / 2 : 0, y, font, text, invert, corner, fill_end);
}

void Canvas::DrawTextRight(int margin, int y, int font, const str& text, bool invert, bool, int fill_end) {
  int x = kWidth - TextWidth(font, text) - margin;
  DrawText(x < 0 ? 0 : x, y, font, text, invert, false, fill_end);
}

// Each head is measured as the one before it plus its last character.
str Canvas::TruncateText(const str& text, int width, int font) {
  if (width <= 0) return str();
  LoadFonts();
  font = usable_font(font);
  text_extent head;
  int best = 0;
  int length = 0;
  for (int at = 0; at < text.length();) {
    head += char_extent(font, text, at, length);
    at += length;
    if (head.width() <= width) best = at;
  }
  return best == text.length() ? text : text.left(best);
}

// A tail is the whole text less the head before it. Continuation bytes at
// the start of a tail are no characters of their own and add nothing.
str Canvas::TruncateTextFront(const str& text, int width, int font) {
  if (width <= 0) return str();
  LoadFonts();
  font = usable_font(font);
  const int n = text.length();
  const text_extent whole = TextExtent(font, text, 0, n);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  text_extent head;
  int measured = 0;  // `head` covers the bytes before this one
  int start = 0;
  int length = 0;
  while (start < n) {
    int boundary = start;
    while (boundary < n && boundary > 0 && is_continuation(bytes[boundary])) ++boundary;
    while (measured < boundary) {
      head += char_extent(font, text, measured, length);
      measured += length;
    }
    if ((whole - head).width() <= width) return start == 0 ? text : text.substr(start);
    start += utf8_lead_length(bytes[start]);
  }
  return str();
}