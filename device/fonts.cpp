// One-bit BMP images, the built-in fonts and the text operations of the
// canvas. The fonts' glyph pictures come from the misc-fixed fonts of the
// platform layer; a character none of them has is drawn as a box.

#include <cstring>
#include <string_view>
#include <vector>

#include "core/heap.h"
#include "core/heap_pages.h"
#include "core/log.h"
#include "device/bmp.h"
#include "device/canvas.h"
#include "platform/bitmap_font.h"
#include "platform/builtin_fonts.h"

namespace {

constexpr int kFontCount = 256;
constexpr int kMaxImageHeader = 1001;
constexpr int kMaxImageWidth = 10001;
constexpr int kMaxImageHeight = 101;

uint32_t le32(const str& data, int offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    int at = offset + i;
    v = (v << 8) | (at < data.length() ? static_cast<unsigned char>(data.data()[at]) : 0u);
  }
  return v;
}

// --- the fonts ----------------------------------------------------------------

struct font_data {
  int height = 0;
  // Indexed for every drawn character: arrays, not lists.
  std::vector<int> widths;  // per glyph
  std::vector<int> starts;  // glyph positions, one more than glyphs
  Image* image = nullptr;
};

font_data g_fonts[kFontCount];
bool g_fonts_loaded = false;

// Where a font takes its glyph pictures: misc-fixed fonts of the platform
// layer, tried in order, with the glyph of code `first_code` + k as glyph k,
// the source's baseline on image row `baseline`.
struct glyph_source {
  const char* fonts[2];
  unsigned first_code;
  int baseline;
};

// A glyph's picture as columns of the source cell: the first and last
// column with ink, -1 when it has none.
void ink_columns(const platform::bitmap_glyph& g, int& first, int& last) {
  first = last = -1;
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < static_cast<int>(g.rows.size()); ++y)
      if (g.pixel(x, y)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
}

int ink_in_column(const platform::bitmap_glyph& g, int x) {
  int n = 0;
  for (int y = 0; y < static_cast<int>(g.rows.size()); ++y) n += g.pixel(x, y) ? 1 : 0;
  return n;
}

// The first source column of a `width`-column window on the glyph's ink:
// centred padding when the ink is narrower, else the window holding the
// most ink (the stem of an "i", the middle of a "-"), nearest the centre.
int fit_window(const platform::bitmap_glyph& g, int first, int last, int width) {
  int ink = last - first + 1;
  if (ink <= width) return first - (width - ink) / 2;
  int best = first;
  int best_ink = -1;
  int best_off = 0;
  int centre2 = first + last - width + 1;  // twice the centred start
  for (int s = first; s + width - 1 <= last; ++s) {
    int n = 0;
    for (int x = s; x < s + width; ++x) n += ink_in_column(g, x);
    int off = 2 * s > centre2 ? 2 * s - centre2 : centre2 - 2 * s;
    if (n > best_ink || (n == best_ink && off < best_off)) {
      best = s;
      best_ink = n;
      best_off = off;
    }
  }
  return best;
}

const platform::bitmap_glyph* source_glyph(const glyph_source& src, unsigned code) {
  for (const char* name : src.fonts) {
    if (name == nullptr) continue;
    const platform::bitmap_font* font = platform::builtin_font(name);
    const platform::bitmap_glyph* g = font != nullptr ? font->find(code) : nullptr;
    if (g != nullptr) return g;
  }
  return nullptr;
}

int source_ascent(const glyph_source& src, const platform::bitmap_glyph& g) {
  for (const char* name : src.fonts) {
    const platform::bitmap_font* font = name != nullptr ? platform::builtin_font(name) : nullptr;
    if (font != nullptr && font->find(g.code) == &g) return font->ascent();
  }
  return src.baseline;
}

// One glyph being laid out: its width and where its picture comes from.
struct glyph_plan {
  int width = 0;
  const platform::bitmap_glyph* picture = nullptr;
  int first_column = 0;  // source column drawn at the glyph's left edge
  bool box = false;      // no font has the character
};

// The box drawn for characters no font has, with a mark whose row
// follows the glyph number.
void draw_box(list<int>& dark, int image_width, int height, int x, int w, int k) {
  int top = 1;
  int bottom = height - 3;
  for (int row = top; row <= bottom; ++row) {
    dark.push_back(row * image_width + x);
    if (w > 1) dark.push_back(row * image_width + x + w - 1);
  }
  for (int col = x; col < x + w; ++col) {
    dark.push_back(top * image_width + col);
    dark.push_back(bottom * image_width + col);
  }
  int mark = top + 1 + (bottom - top - 1 > 0 ? k % (bottom - top - 1) : 0);
  for (int col = x; col < x + w; ++col) dark.push_back(mark * image_width + col);
}

void draw_picture(list<int>& dark, int image_width, int height, int x, const glyph_plan& plan,
                  const glyph_source& src) {
  const platform::bitmap_glyph& g = *plan.picture;
  int top = src.baseline - source_ascent(src, g);
  if (top < 0) top = 0;
  for (int gx = 0; gx < plan.width; ++gx)
    for (int gy = 0; gy < static_cast<int>(g.rows.size()); ++gy)
      if (g.pixel(plan.first_column + gx, gy) && top + gy < height) dark.push_back((top + gy) * image_width + x + gx);
}

// Lays out `glyphs` glyphs of a font image `width` x `height`: fixed
// widths where given (-1 elsewhere), blank glyphs where `blank` says so,
// every other glyph as wide as its ink. Glyphs that would pass the image's
// right edge get width 0.
void load_font(int number, int width, int height, int glyphs, const int* fixed, const bool* blank,
               const glyph_source& src) {
  font_data& f = g_fonts[number];
  f.height = height;
  list<int> dark;
  int x = 0;
  f.starts.push_back(0);
  for (int k = 0; k < glyphs; ++k) {
    glyph_plan plan;
    if (!blank[k]) {
      plan.picture = source_glyph(src, src.first_code + static_cast<unsigned>(k));
      int first = -1;
      int last = -1;
      if (plan.picture != nullptr) ink_columns(*plan.picture, first, last);
      if (plan.picture == nullptr) {
        plan.box = true;
        plan.width = fixed[k] >= 0 ? fixed[k] : 5;
      } else if (first < 0) {
        plan.picture = nullptr;  // a glyph without ink
        plan.width = fixed[k] >= 0 ? fixed[k] : 0;
      } else {
        plan.width = fixed[k] >= 0 ? fixed[k] : last - first + 1;
        plan.first_column = fit_window(*plan.picture, first, last, plan.width);
      }
    } else {
      plan.width = fixed[k] >= 0 ? fixed[k] : 0;
    }
    if (x + plan.width > width) plan.width = 0;
    if (plan.width > 0) {
      if (plan.box) draw_box(dark, width, height, x, plan.width, k);
      else if (plan.picture != nullptr) draw_picture(dark, width, height, x, plan, src);
    }
    f.widths.push_back(plan.width);
    x += plan.width;
    f.starts.push_back(x);
  }
  // The position table has one entry past the last glyph's end.
  f.starts.push_back(f.starts.back());
  f.image = new Image(bmp_from_pixels(width, height, dark));
}

// Short labels of the soft keys drawn as glyphs (ids below 45); ids
// without one are an empty key frame.
const char* glyph_label(int k) {
  static const struct {
    int id;
    const char* text;
  } labels[] = {{1, "OK"},    {2, "Canc"},  {3, "<-"},    {4, "->"},    {5, "Up"},    {6, "Down"},
                {7, "Clr"},   {8, "Back"},  {9, "Edit"},  {11, "Close"}, {12, "Dial"}, {13, "Redl"},
                {14, "Deny"}, {15, "DnyA"}, {18, "Xfer"}, {19, "<Win"}, {20, "Win>"}, {21, "Calls"},
                {22, "Book"}, {23, "Speed"}, {24, "Msg"}, {31, "<<"},   {32, ">>"},   {33, "Conf"},
                {34, "Hold"}, {35, "Redir"}, {36, "123"}, {37, "abc"},  {38, "ABC"},  {39, "Cont"},
                {40, "Pres"}, {44, "Add"}};
  for (const auto& l : labels)
    if (l.id == k) return l.text;
  return nullptr;
}

// The label's letters from the small misc-fixed font, centred in the
// glyph at x, rows 3 to 9.
void draw_glyph_label(list<int>& dark, int image_width, int x, const char* text) {
  const platform::bitmap_font* small = platform::builtin_font("5x7");
  if (small == nullptr) return;
  struct letter {
    const platform::bitmap_glyph* g;
    int first, last;
  };
  letter letters[8];
  int n = 0;
  int width = 0;
  for (const char* c = text; *c != 0 && n < 8; ++c) {
    const platform::bitmap_glyph* g = small->find(static_cast<unsigned char>(*c));
    if (g == nullptr) continue;
    int first = 0, last = -1;
    ink_columns(*g, first, last);
    if (last < 0) continue;
    letters[n++] = {g, first, last};
    width += last - first + 1 + (n > 1 ? 1 : 0);
  }
  int left = x + (31 - width) / 2;
  if (left < x + 1) left = x + 1;
  for (int i = 0; i < n; ++i) {
    const letter& l = letters[i];
    for (int gx = l.first; gx <= l.last; ++gx, ++left)
      for (int gy = 0; gy < static_cast<int>(l.g->rows.size()); ++gy)
        if (l.g->pixel(gx, gy) && left < x + 30) dark.push_back((3 + gy) * image_width + left);
    ++left;
  }
}

void load_symbol_font() {
  // 45 soft-key glyphs of 31 x 13 pixels; the positions of later codes lie
  // beyond the image, so they draw nothing. Glyph 0 (no key) is blank and
  // glyph 10 the empty key frame that text labels are drawn into.
  font_data& f = g_fonts[8];
  f.height = 13;
  list<int> dark;
  constexpr int kWidth = 1395;
  for (int k = 0; k < 256; ++k) {
    f.widths.push_back(31);
    f.starts.push_back(31 * k);
  }
  f.starts.push_back(31 * 256);
  f.starts.push_back(31 * 256);
  for (int k = 1; k < 45; ++k) {
    int x = 31 * k;
    for (int col = x; col < x + 31; ++col) {
      dark.push_back(0 * kWidth + col);
      dark.push_back(12 * kWidth + col);
    }
    for (int row = 0; row < 13; ++row) {
      dark.push_back(row * kWidth + x);
      dark.push_back(row * kWidth + x + 30);
    }
    if (const char* label = glyph_label(k)) draw_glyph_label(dark, kWidth, x, label);
  }
  f.image = new Image(bmp_from_pixels(kWidth, 13, dark));
}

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

// A font number without an image falls back to font 0.
int usable_font(int font) {
  if (font < 0 || font >= kFontCount || g_fonts[font].image == nullptr) return 0;
  return font;
}

int glyph_width(int font, int glyph) {
  const font_data& f = g_fonts[font];
  return glyph >= 0 && glyph < static_cast<int>(f.widths.size()) ? f.widths[glyph] : 0;
}

int glyph_start(int font, int glyph) {
  const std::vector<int>& starts = g_fonts[font].starts;
  return glyph >= 0 && glyph < static_cast<int>(starts.size()) ? starts[glyph] : 0;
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

void Image::Load(const str& bmp) {
  width = height = words_per_row = 0;
  data.release();
  data.init();
  if (bmp.length() >= 1 && bmp.length() <= 14) {
    if (log_get_level(LOG_MOD_GUI) > 0) log_printf(LOG_ALERT, LOG_MOD_GUI, "Cannot load image");
    return;
  }
  long header = static_cast<int32_t>(le32(bmp, 14));
  long w = static_cast<int32_t>(le32(bmp, 18));
  long h = static_cast<int32_t>(le32(bmp, 22));
  if (!(header < kMaxImageHeader && w < kMaxImageWidth && h < kMaxImageHeight) || header < 0 || w < 0 || h < 0) {
    if (log_get_level(LOG_MOD_GUI) > 0)
      log_printf(LOG_ALERT, LOG_MOD_GUI, "Cannot load image with size %ld/%ld and length %ld", w, h, header);
    return;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  words_per_row = (width + 31) / 32;
  data = str(static_cast<char>(0x55), height * words_per_row * 4);
  if (data.empty()) return;
  char* out = data.data_mut();
  long offset = 14 + header + 8;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bmp.data());
  for (int i = 0; i < height; ++i) {
    int row = height - 1 - i;
    for (int j = 0; j < words_per_row; ++j) {
      if (offset + 4 > bmp.length()) return;
      uint32_t v = (static_cast<uint32_t>(in[offset]) << 24) | (static_cast<uint32_t>(in[offset + 1]) << 16) |
                   (static_cast<uint32_t>(in[offset + 2]) << 8) | in[offset + 3];
      v = ~v;
      char* p = out + (row * words_per_row + j) * 4;
      p[0] = static_cast<char>(v >> 24);
      p[1] = static_cast<char>(v >> 16);
      p[2] = static_cast<char>(v >> 8);
      p[3] = static_cast<char>(v);
      offset += 4;
    }
  }
}

void Canvas::LoadFonts() {
  if (g_fonts_loaded) return;
  g_fonts_loaded = true;
  int fixed[1024];
  bool blank[1024];
  auto reset = [&fixed, &blank]() {
    for (int& v : fixed) v = -1;
    for (bool& b : blank) b = false;
  };
  auto width_of = [&fixed](char c, int w) { fixed[static_cast<unsigned char>(c)] = w; };
  // Control codes have empty glyphs in the fonts of codes 0 to 255.
  auto blank_controls = [&blank]() {
    for (int k = 0; k < 32; ++k) blank[k] = true;
    for (int k = 127; k < 160; ++k) blank[k] = true;
  };
  // Font 0: large proportional font, codes 0 to 255; 32 and 160 empty.
  reset();
  blank_controls();
  blank[32] = blank[160] = true;
  fixed[32] = fixed[160] = 0;
  width_of('A', 9);
  width_of('W', 13);
  width_of('i', 1);
  width_of('0', 6);
  width_of('-', 7);
  load_font(0, 1957, 16, 256, fixed, blank, {{"8x16", nullptr}, 0, 14});
  // Font 7: small glyphs 33 to 255 for the codes 2000 + k.
  reset();
  blank_controls();
  for (int k = 0; k <= 32; ++k) {
    fixed[k] = 0;
    blank[k] = true;
  }
  load_font(7, 901, 10, 256, fixed, blank, {{"5x7", nullptr}, 0, 8});
  load_symbol_font();
  // Font 9: small proportional font; the space has a 7-pixel glyph.
  reset();
  blank_controls();
  blank[32] = blank[160] = true;
  fixed[32] = 7;
  fixed[160] = 3;
  width_of('A', 6);
  width_of('W', 7);
  width_of('i', 1);
  width_of('0', 5);
  width_of('-', 3);
  load_font(9, 1337, 10, 256, fixed, blank, {{"6x10", nullptr}, 0, 8});
  // Font 10: U+0100 to U+04FF.
  reset();
  load_font(10, 6482, 10, 1024, fixed, blank, {{"6x10", "5x7"}, 256, 8});
  // Font 11: the Hebrew letters U+05D0 to U+05EA.
  static const int hebrew[27] = {4, 4, 3, 4, 4, 2, 3, 4, 4, 2, 4, 4, 3, 4, 4, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 6, 5};
  reset();
  for (int k = 0; k < 27; ++k) fixed[k] = hebrew[k];
  load_font(11, 100, 11, 27, fixed, blank, {{"5x8", "6x10"}, 1488, 8});
  // The fonts' text is read once: its pages go back with the parsed glyphs.
  platform::release_builtin_fonts();
  for (const char* name : {"8x16", "5x7", "6x10", "5x8"}) {
    const std::string_view text = platform::builtin_bdf(name);
    release_file_pages(text.data(), text.size());
  }
  release_free_heap();
}

const Image* font_image(int font) {
  if (font < 0 || font >= kFontCount) return nullptr;
  return g_fonts[font].image;
}

int font_glyph_count(int font) {
  return font < 0 || font >= kFontCount ? 0 : static_cast<int>(g_fonts[font].widths.size());
}
int font_glyph_start(int font, int glyph) { return font < 0 || font >= kFontCount ? 0 : glyph_start(font, glyph); }
int font_glyph_width(int font, int glyph) { return font < 0 || font >= kFontCount ? 0 : glyph_width(font, glyph); }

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
  int h = g_fonts[font].height;
  int space = font == 0 ? 5 : 3;
  if (invert) {
    if (corner)
      DrawVLine(x, y + 1, h - 2, true);
    else
      DrawVLine(x, y, h, true);
    ++x;
  }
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
    } else if (glyph < font_glyph_count(from) && g_fonts[from].image != nullptr) {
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
      const Image& image = *g_fonts[from].image;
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

str bmp_header(int width, int height, int pixel_bytes) {
  str bmp = "BM";
  auto put16 = [&bmp](unsigned v) {
    bmp.append(static_cast<char>(v & 0xff));
    bmp.append(static_cast<char>((v >> 8) & 0xff));
  };
  auto put32 = [&put16](unsigned v) {
    put16(v & 0xffff);
    put16(v >> 16);
  };
  put32(static_cast<unsigned>(62 + pixel_bytes));
  put32(0);
  put32(62);
  put32(40);
  put32(static_cast<unsigned>(width));
  put32(static_cast<unsigned>(height));
  put16(1);
  put16(1);
  put32(0);
  put32(static_cast<unsigned>(pixel_bytes));
  for (int i = 0; i < 4; ++i) put32(0);
  put32(0x00000000);  // entry 0: black
  put32(0x00ffffff);  // entry 1: white
  return bmp;
}

str bmp_from_pixels(int width, int height, const list<int>& dark_pixels) {
  int row_bytes = ((width + 31) / 32) * 4;
  str pixels(static_cast<char>(0xff), row_bytes * height);
  char* p = pixels.data_mut();
  for (int v : dark_pixels) {
    int x = v % width;
    int at = (height - 1 - v / width) * row_bytes + x / 8;
    p[at] = static_cast<char>(static_cast<unsigned char>(p[at]) & ~(0x80u >> (x % 8)));
  }
  return bmp_header(width, height, pixels.length()) + pixels;
}

str bmp_from_rows(const char* const* rows, int width, int height) {
  list<int> dark;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (rows[y][x] == '#') dark.push_back(y * width + x);
  return bmp_from_pixels(width, height, dark);
}
