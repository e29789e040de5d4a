// Word wrap in the canvas's fonts.

#include "gui/base/word_wrap.h"

#include "device/canvas.h"

namespace {

bool is_wrap_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_word_byte(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Appends a finished line to a wrapped text: an empty line keeps one blank
// so that it survives splitting at line feeds.
void append_line(str& result, const str& piece) {
  if (!result.empty() && result[result.length() - 1] == '\n') result += ' ';
  if (!result.empty()) result += '\n';
  result += piece;
}

}  // namespace

namespace {

// The end of the head of text[begin, end) that a line takes of a word too
// wide for it: the longest head that fits the width, shortened to end
// after its last character that is not a letter, digit or underscore
// ("^(.*\W)\w*$"), so that an address breaks after a full stop, an at
// sign or a slash. `begin` when nothing fits.
int cut_word_end(const str& text, int begin, int end, int width, int font) {
  if (width <= 0) return begin;
  text_extent head;
  int fit = Canvas::FitRun(font, text, begin, end, text_extent(), width, head);
  for (int i = fit - 1; i >= begin; --i)
    if (!is_word_byte(static_cast<unsigned char>(text[i]))) return i + 1;
  return fit;
}

// Word wrap in one pass: each word is measured once, and a word wider
// than a line is cut from its front as the lines fill, so the work grows
// with the length of the text alone. Words are runs between blanks,
// joined by single blanks; a line feed ends a line (more of them in a row
// give empty lines only where nothing but line feeds stands between).
class line_wrapper {
 public:
  line_wrapper(const str& text, int width, int font)
      : text_(text), width_(width), font_(font), blank_(Canvas::TextExtent(font, kBlank, 0, 1)) {}

  str run() {
    int pos = 0;
    int stop = text_.length();
    while (pos < stop) {
      while (pos < stop && text_[pos] == '\n') {
        end_line();
        ++pos;
      }
      while (pos < stop && is_wrap_blank(text_[pos])) ++pos;
      while (stop > pos && is_wrap_blank(text_[stop - 1])) --stop;
      if (pos >= stop) break;
      int end = pos + 1;
      while (end < stop && !is_wrap_blank(text_[end])) ++end;
      const int word = pos;
      pos = end;
      while (pos < stop && text_[pos] != '\n' && is_wrap_blank(text_[pos])) ++pos;
      if (!place(word, end)) return result_;
    }
    if (!line_.empty()) append_line(result_, line_);
    return result_;
  }

 private:
  static const str kBlank;

  void end_line() {
    append_line(result_, line_);
    line_.clear();
    line_extent_ = text_extent();
  }

  void add_to_line(int begin, int end, const text_extent& extent) {
    if (!line_.empty()) {
      line_ += ' ';
      line_extent_ += blank_;
    }
    line_.append(text_.data() + begin, end - begin);
    line_extent_ += extent;
  }

  // Places the word text[begin, end): false when a character is wider than
  // a whole line (the rest of the text is left out then).
  bool place(int begin, int end) {
    text_extent word = Canvas::TextExtent(font_, text_, begin, end);
    text_extent joined = line_.empty() ? word : line_extent_ + blank_ + word;
    if (joined.width() <= width_) {
      add_to_line(begin, end, word);
      return true;
    }
    if (!line_.empty()) {
      if (word.width() > width_) {
        // The line's rest takes the word's head.
        int cut = cut_word_end(text_, begin, end, width_ - (line_extent_ + blank_).width(), font_);
        if (cut > begin) {
          text_extent head = Canvas::TextExtent(font_, text_, begin, cut);
          add_to_line(begin, cut, head);
          word -= head;
          begin = cut;
        }
      }
      end_line();
    }
    while (begin < end && word.width() > width_) {
      int cut = cut_word_end(text_, begin, end, width_, font_);
      if (cut == begin) return false;
      text_extent head = Canvas::TextExtent(font_, text_, begin, cut);
      add_to_line(begin, cut, head);
      end_line();
      word -= head;
      begin = cut;
    }
    if (begin < end) add_to_line(begin, end, word);
    return true;
  }

  const str& text_;
  const int width_;
  const int font_;
  const text_extent blank_;
  str result_;
  str line_;
  text_extent line_extent_;
};

const str line_wrapper::kBlank(" ");

}  // namespace

str wrap_text(int width, const str& text, int font) { return line_wrapper(text, width, font).run(); }

str cut_last_word(int width, const str& text, int font) {
  if (width <= 0) return str();
  str part = Canvas::TruncateText(text, width, font);
  if (part.empty()) return part;
  for (int i = part.length() - 1; i >= 0; --i)
    if (!is_word_byte(static_cast<unsigned char>(part[i]))) return part.left(i + 1);
  return part;
}
