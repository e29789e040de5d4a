// The built-in fonts: their glyph pictures come from the misc-fixed fonts
// of the platform layer; a character none of them has is drawn as a box.

#include <string_view>

#include "core/heap.h"
#include "core/heap_pages.h"
#include "device/bmp.h"
#include "device/canvas.h"
#include "device/font_table.h"
#include "platform/bitmap_font.h"
#include "platform/builtin_fonts.h"

using font_table::font_data;
using font_table::kFontCount;

namespace {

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
  font_data& f = font_table::fonts[number];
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
  font_data& f = font_table::fonts[8];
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

}  // namespace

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
  return font_table::fonts[font].image;
}

int font_glyph_count(int font) {
  return font < 0 || font >= kFontCount ? 0 : static_cast<int>(font_table::fonts[font].widths.size());
}
int font_glyph_start(int font, int glyph) {
  return font < 0 || font >= kFontCount ? 0 : font_table::glyph_start(font, glyph);
}
int font_glyph_width(int font, int glyph) {
  return font < 0 || font >= kFontCount ? 0 : font_table::glyph_width(font, glyph);
}
