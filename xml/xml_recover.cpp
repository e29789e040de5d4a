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
  unsigned char byte(int pos) const { return pos < n_ ? static_cast<unsigned char>(d_[pos]) : 0; }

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
    if (depth >= xml_tree::kMaxDepth) {
      if (fail_at_ < 0) too_deep_ = true;
      return fail(pos);
    }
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
  // The first failure was nesting past kMaxDepth.
  bool failed_too_deep() const { return too_deep_; }
  void forget_failure() {
    fail_at_ = -1;
    too_deep_ = false;
  }

 private:
  const char* d_;
  int n_;
  int fail_at_ = -1;
  bool too_deep_ = false;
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

namespace {

// A broken element is recovered only right under the root: the documents
// of a settings container. Deeper down a broken element is passed over and
// what follows it read as its siblings.
constexpr int kMaxRecoverLevel = 2;

// Whether the content of the element whose start tag ends at `p` begins
// with a child element: a container, whose own children are worth
// recovering when it is broken as a whole.
bool holds_elements(const scanner& s, int p) {
  int q = s.skip_space(p);
  return s.at(q, "<") && is_name_start(s.byte(q + 1));
}

// How the reading of an element's children ended.
enum class children_end { own_end_tag, enclosing_end_tag, end_of_text };

class recoverer {
 public:
  recoverer(const str& text, xml_recovery& r) : text_(text), s_(text), r_(r), budget_(4 * text.length()) {}

  void set_root_name(const str& name) { names_[0] = name; }

  // Reads the children of `parent`, whose start tag ends at `p` and whose
  // name is names_[level], into it; `p` ends where reading stopped. The
  // root reads to its end tag at the end of the text (a root end tag in
  // the middle is damage); a nested element to its own end tag, or up to
  // the end tag of an element around it, which is left to that one.
  children_end read_children(xml_tree& parent, int& p, int level) {
    const int n = s_.length();
    while (p < n) {
      int lt = s_.find(p, '<');
      if (!s_.blank(p, lt < 0 ? n : lt)) ++r_.skipped;
      if (lt < 0) break;
      s_.forget_failure();
      if (!s_.at(lt, "</")) {
        p = read_child(parent, lt, level);
        continue;
      }
      int eb = 0, ee = 0;
      int next = s_.end_tag(lt, eb, ee);
      if (next >= 0) {
        const str name = s_.name(eb, ee);
        if (level == 0 && name.equals(names_[0], true) && s_.skip_misc(next, false) == n) {
          p = n;
          return children_end::own_end_tag;
        }
        if (level > 0 && name.equals(names_[level], true)) {
          p = next;
          return children_end::own_end_tag;
        }
        if (level > 0 && encloses(name, level)) {
          p = lt;
          return children_end::enclosing_end_tag;
        }
      }
      ++r_.skipped;
      p = next >= 0 ? next : lt + 2;
    }
    p = n;
    return children_end::end_of_text;
  }

 private:
  bool encloses(const str& name, int level) const {
    for (int i = 0; i < level; ++i)
      if (name.equals(names_[i], true)) return true;
    return false;
  }

  // One piece at `lt` (not an end tag): kept, recovered or passed over;
  // the offset after it.
  int read_child(xml_tree& parent, int lt, int level) {
    int nb = 0, ne = 0;
    bool empty = false;
    int next = -1;
    if (s_.at(lt, "<![CDATA[")) {
      next = s_.after(lt + 9, "]]>");
    } else if (s_.at(lt, "<!") || s_.at(lt, "<?")) {
      next = s_.misc(lt, false);
    } else if (level == 0 && s_.start_tag(lt, nb, ne, empty) >= 0 && s_.name(nb, ne).equals(names_[0], true)) {
      // The root opened again (two documents run together): its children
      // are read as the first one's.
      ++r_.skipped;
      return s_.start_tag(lt, nb, ne, empty);
    } else {
      s_.forget_failure();
      next = s_.element(lt, level + 1);
      if (next >= 0) {
        parent.AddChild(xml_tree(text_.substr(lt, next - lt), true));
        ++r_.kept;
        return next;
      }
      // Nesting past the cap is no container to recover.
      if (!s_.failed_too_deep()) next = recover_child(parent, lt, level);
    }
    if (next < 0) {
      ++r_.skipped;
      return lt + 1;
    }
    return next;
  }

  // A broken element at `lt` that holds elements, closed by its own end
  // tag or cut off by the end of the text: its start tag with the children
  // that are well-formed, when there are any. -1 otherwise, with nothing
  // kept; one that an enclosing end tag ends was a stray start tag, and
  // what it seemed to hold is read again as its siblings.
  int recover_child(xml_tree& parent, int lt, int level) {
    if (level + 1 >= kMaxRecoverLevel || budget_ <= 0) return -1;
    s_.forget_failure();
    int nb = 0, ne = 0;
    bool empty = false;
    int p = s_.start_tag(lt, nb, ne, empty);
    if (p < 0 || empty || !holds_elements(s_, p)) return -1;
    const str name = s_.name(nb, ne);
    xml_tree child(text_.substr(lt, p - lt) + "</" + name + ">", true);
    names_[level + 1] = name;
    const int kept_before = r_.kept, skipped_before = r_.skipped;
    children_end how = read_children(child, p, level + 1);
    budget_ -= p - lt;
    if (how == children_end::enclosing_end_tag || r_.kept == kept_before) {
      r_.kept = kept_before;
      r_.skipped = skipped_before;
      return -1;
    }
    ++r_.skipped;  // the element itself was broken
    parent.AddChild(child);
    return p;
  }

  const str& text_;
  scanner s_;
  xml_recovery& r_;
  // Bytes the recoveries of broken elements may still read: a text of
  // many broken containers is not read again for each of them.
  long budget_;
  str names_[kMaxRecoverLevel];
};

}  // namespace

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
  recoverer reader(text, r);
  reader.set_root_name(root_name);
  reader.read_children(r.root, p, 0);
  return r;
}
