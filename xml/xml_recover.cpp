// The strict checker and the recovering reader.
//
// Assumptions: white space is space, TAB, LF and CR; a name starts with a
// letter, "_", ":" or a byte from 0x80 up and goes on with those, digits,
// "-" and "."; character data may hold any byte but "<"; references are
// left to the lenient parser that reads what is kept.

#include "xml/xml_recover.h"

#include <unordered_map>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_name_start(unsigned char c) {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

bool is_name_char(unsigned char c) { return is_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

class scanner {
 public:
  explicit scanner(const str& text) : d_(text.data()), n_(text.length()) {}

  int length() const { return n_; }
  bool at(int pos, const char* mark) const {
    for (int i = 0; mark[i] != '\0'; ++i)
      if (pos + i >= n_ || d_[pos + i] != mark[i]) return false;
    return true;
  }
  int find(int from, char c) const {
    for (int i = from; i < n_; ++i)
      if (d_[i] == c) return i;
    return -1;
  }
  // The offset after the first `mark` from `from`, or -1.
  int after(int from, const char* mark) const {
    int len = 0;
    while (mark[len] != '\0') ++len;
    for (int i = from; i + len <= n_; ++i)
      if (d_[i] == mark[0] && at(i, mark)) return i + len;
    return -1;
  }
  int skip_space(int pos) const {
    while (pos < n_ && is_space(d_[pos])) ++pos;
    return pos;
  }
  bool blank(int from, int to) const {
    for (int i = from; i < to; ++i)
      if (!is_space(d_[i])) return false;
    return true;
  }
  str name(int from, int to) const { return str(d_ + from, to - from); }

  // A comment, processing instruction or declaration at `pos` ("<!" or
  // "<?"); the offset after it, or -1 when it is none or not closed.
  int misc(int pos, bool declarations) const {
    if (at(pos, "<!--")) return after(pos + 4, "-->");
    if (at(pos, "<?")) return after(pos + 2, "?>");
    if (declarations && at(pos, "<!")) {
      // A declaration ends at its ">"; one with an internal subset at "]>".
      int gt = find(pos, '>');
      int open = find(pos, '[');
      if (open >= 0 && (gt < 0 || open < gt)) return after(open, "]>");
      return gt < 0 ? -1 : gt + 1;
    }
    return -1;
  }

  // "<" name attributes ">" or "/>" at `pos`: the offset after it, the
  // name's bounds and whether the element is empty; -1 when broken.
  int start_tag(int pos, int& name_begin, int& name_end, bool& empty) {
    int p = pos + 1;
    if (p >= n_ || !is_name_start(static_cast<unsigned char>(d_[p]))) return fail(p);
    name_begin = p;
    while (p < n_ && is_name_char(static_cast<unsigned char>(d_[p]))) ++p;
    name_end = p;
    for (;;) {
      int gap = p;
      p = skip_space(p);
      if (p >= n_) return fail(p);
      if (d_[p] == '>') {
        empty = false;
        return p + 1;
      }
      if (d_[p] == '/') {
        if (p + 1 >= n_ || d_[p + 1] != '>') return fail(p);
        empty = true;
        return p + 2;
      }
      if (p == gap || !is_name_start(static_cast<unsigned char>(d_[p]))) return fail(p);
      while (p < n_ && is_name_char(static_cast<unsigned char>(d_[p]))) ++p;
      p = skip_space(p);
      if (p >= n_ || d_[p] != '=') return fail(p);
      p = skip_space(p + 1);
      if (p >= n_ || (d_[p] != '"' && d_[p] != '\'')) return fail(p);
      char quote = d_[p++];
      while (p < n_ && d_[p] != quote) {
        if (d_[p] == '<') return fail(p);
        ++p;
      }
      if (p >= n_) return fail(p);
      ++p;
    }
  }

  // "</" name ">" at `pos`.
  int end_tag(int pos, int& name_begin, int& name_end) {
    int p = pos + 2;
    if (p >= n_ || !is_name_start(static_cast<unsigned char>(d_[p]))) return fail(p);
    name_begin = p;
    while (p < n_ && is_name_char(static_cast<unsigned char>(d_[p]))) ++p;
    name_end = p;
    p = skip_space(p);
    if (p >= n_ || d_[p] != '>') return fail(p);
    return p + 1;
  }

  // A whole element at `pos` (a "<" there): the offset after it, or -1.
  // The ends of the elements read whole are remembered.
  int element(int pos, int depth) {
    auto known = ends_.find(pos);
    if (known != ends_.end()) return known->second;
    if (depth >= xml_tree::kMaxDepth) return fail(pos);
    int nb = 0, ne = 0;
    bool empty = false;
    int p = start_tag(pos, nb, ne, empty);
    if (p < 0) return -1;
    if (!empty) {
      for (;;) {
        int lt = find(p, '<');
        if (lt < 0) return fail(n_);
        if (at(lt, "</")) {
          int eb = 0, ee = 0;
          p = end_tag(lt, eb, ee);
          if (p < 0) return -1;
          if (!name(nb, ne).equals(name(eb, ee), true)) return fail(lt);
          break;
        }
        if (at(lt, "<![CDATA[")) {
          p = after(lt + 9, "]]>");
        } else if (at(lt, "<!") || at(lt, "<?")) {
          p = misc(lt, false);
        } else {
          p = element(lt, depth + 1);
        }
        if (p < 0) return fail_at_ >= 0 ? -1 : fail(lt);
      }
    }
    ends_[pos] = p;
    return p;
  }

  // Past white space, comments, processing instructions and (in the
  // prolog) declarations; -1 at an unclosed one.
  int skip_misc(int pos, bool declarations) const {
    for (;;) {
      pos = skip_space(pos);
      if (pos >= n_ || d_[pos] != '<' || !(at(pos, "<!") || at(pos, "<?"))) return pos;
      pos = misc(pos, declarations);
      if (pos < 0) return -1;
    }
  }

  int fail(int pos) {
    if (fail_at_ < 0) fail_at_ = pos;
    return -1;
  }
  int failed_at() const { return fail_at_; }
  void forget_failure() { fail_at_ = -1; }

 private:
  const char* d_;
  int n_;
  int fail_at_ = -1;
  std::unordered_map<int, int> ends_;
};

// Where the root may begin: after a UTF-8 byte order mark.
int content_start(const scanner& s) { return s.at(0, "\xEF\xBB\xBF") ? 3 : 0; }

}  // namespace

bool xml_well_formed(const str& text, int* error_offset) {
  scanner s(text);
  int p = s.skip_misc(content_start(s), true);
  int bad = -1;
  if (p < 0 || p >= s.length() || !s.at(p, "<")) {
    bad = p < 0 ? s.length() : p;
  } else if ((p = s.element(p, 0)) < 0) {
    bad = s.failed_at();
  } else {
    int end = s.skip_misc(p, false);
    if (end != s.length()) bad = end < 0 ? s.length() : end;
  }
  if (bad >= 0 && error_offset != nullptr) *error_offset = bad;
  return bad < 0;
}

xml_recovery xml_recover_document(const str& text) {
  xml_recovery r;
  int bad = -1;
  if (xml_well_formed(text, &bad)) {
    r.root = xml_tree(text, true);
    return r;
  }
  r.damaged = true;
  r.first_damage = bad;
  scanner s(text);
  int n = s.length();
  // The root start tag: the first "<" that begins one.
  int nb = 0, ne = 0, p = -1;
  bool empty = false;
  int lt = s.find(content_start(s), '<');
  for (; lt >= 0; lt = s.find(lt + 1, '<')) {
    if (s.at(lt, "<!") || s.at(lt, "<?") || s.at(lt, "</")) continue;
    s.forget_failure();
    p = s.start_tag(lt, nb, ne, empty);
    if (p >= 0) break;
  }
  if (p < 0) return r;
  str root_name = s.name(nb, ne);
  str start = text.substr(lt, p - lt);
  r.root = xml_tree(empty ? start : start + "</" + root_name + ">", true);
  if (empty) return r;

  int eb2 = 0, ee2 = 0;
  while (p < n) {
    lt = s.find(p, '<');
    if (!s.blank(p, lt < 0 ? n : lt)) ++r.skipped;
    if (lt < 0) break;
    s.forget_failure();
    int next = -1;
    if (s.at(lt, "</")) {
      int eb = 0, ee = 0;
      next = s.end_tag(lt, eb, ee);
      // The root's end tag ends the reading only where nothing follows it;
      // one in the middle is damage like any other stray end tag.
      if (next >= 0 && s.name(eb, ee).equals(root_name, true) && s.skip_misc(next, false) == n) break;
      ++r.skipped;
      p = next >= 0 ? next : lt + 2;
      continue;
    }
    if (s.at(lt, "<![CDATA[")) {
      next = s.after(lt + 9, "]]>");
    } else if (s.at(lt, "<!") || s.at(lt, "<?")) {
      next = s.misc(lt, false);
    } else if (s.start_tag(lt, eb2, ee2, empty) >= 0 && s.name(eb2, ee2).equals(root_name, true)) {
      // The root opened again (two documents run together): its children
      // are read as the first one's.
      ++r.skipped;
      p = s.start_tag(lt, eb2, ee2, empty);
      continue;
    } else {
      s.forget_failure();
      next = s.element(lt, 1);
      if (next >= 0) {
        r.root.AddChild(xml_tree(text.substr(lt, next - lt), true));
        ++r.kept;
      }
    }
    if (next < 0) {
      ++r.skipped;
      p = lt + 1;
      continue;
    }
    p = next;
  }
  return r;
}
