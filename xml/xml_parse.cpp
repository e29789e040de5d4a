// The lenient XML parser.
//
// It takes one item at a time off the front of a text and builds the
// element by recursion. Assumptions:
// - A segment is a tag with the character data after it up to the next
//   "<", a whole comment, declaration or processing instruction, or a run
//   of character data.
// - Closing tags match by position only: "</x>" closes the innermost open
//   element whatever x is.
// - Character data and attribute values are stored as written (CDATA
//   markers included); only attribute values holding quotes or angle
//   brackets are re-quoted.
// - Tag white space is space, TAB, LF and CR; name characters are - . 0-9
//   : A-Z _ a-z (bytes from 0x80 up are not).
// - Nothing fails: problems are recorded in `parse_errors` of the element
//   being parsed, and the more serious ones are logged.

#include "core/log.h"
#include "xml/xml_tree.h"

namespace {

const char kCdataStart[] = "<![CDATA[";
const int kCdataStartLen = 9;

const char kErrorStrayGt[] = "found end of tag '>' without the obligatory start '<'";
const char kErrorCdata[] = "cannot find end of '<![CDATA[' (']]>')";
const char kErrorComment[] = "couldn't find end of comment '<!--' ('-->')";
const char kErrorClosingTag[] = "couldn't find end of closing tag '<\\..' ('>')";
const char kErrorMissingClose[] = "not enough closing tags '<\\...>' in xml to match all open ones";
const char kErrorTooDeep[] = "xml nesting deeper than 256 levels";

bool is_name_char(unsigned char c) {
  return c == '-' || c == '.' || c == ':' || c == '_' || (c >= '0' && c <= '9') ||
         (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_tag_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool bytes_at(const char* d, int n, int pos, const char* needle, int len) {
  if (pos < 0 || pos + len > n) return false;
  for (int i = 0; i < len; ++i)
    if (d[pos + i] != needle[i]) return false;
  return true;
}

// Exact search from `from`; absolute index or -1.
int find_bytes(const char* d, int n, int from, const char* needle, int len) {
  for (int i = from; i + len <= n; ++i)
    if (d[i] == needle[0] && bytes_at(d, n, i, needle, len)) return i;
  return -1;
}

// The log line of an error, shown with its quotes and brackets escaped.
void log_escaped(const char* line) {
  if (log_get_level() >= LOG_ERROR)
    log_printf(LOG_ERROR, LOG_MOD_PHN, "%s", xml_escape(str(line), false, false, false).c_str());
}

// A bare attribute word is kept only when it can be written back as a name.
bool is_attribute_name(const str& word) {
  const char* d = word.data();
  int n = word.length();
  if (n == 0 || d[0] == '-' || d[0] == '.' || (d[0] >= '0' && d[0] <= '9')) return false;
  for (int i = 0; i < n; ++i)
    if (!is_name_char(static_cast<unsigned char>(d[i]))) return false;
  return true;
}

}  // namespace

xml_tree::xml_tree(const str& source, bool skip_prolog) {
  str rest = source.trim(StrConst::kWhiteSpace);
  parse_state state;
  if (!skip_prolog) {
    Parse(rest, 0, state);
    return;
  }
  while (!rest.empty()) {
    int before = rest.length();
    Parse(rest, 0, state);
    if (!name.empty() && name[0] != '?' && name[0] != '!') {
      valid = 1;
      return;
    }
    if (rest.length() >= before) return;  // no progress: never loop
  }
}

void xml_tree::Parse(str& source) {
  parse_state state;
  Parse(source, 0, state);
}

str xml_tree::CutOffFirstSegmentStart(str& source, bool& closed, bool& is_text,
                                      list<str>& errors) {
  const char* d = source.data();
  int n = source.length();
  int first = 0;
  while (first < n && is_tag_space(d[first])) ++first;
  is_text = first >= n || d[first] != '<' || bytes_at(d, n, first, kCdataStart, kCdataStartLen);
  closed = false;

  bool in_quote = false;
  char quote = 0;
  bool tag_ended = false;
  bool declaration = false;
  int cut = n;
  bool cut_after_tag = false;  // a ">" or a comment ended the segment
  for (int i = 0; i < n; ++i) {
    char c = d[i];
    if (in_quote) {
      if (c == quote) in_quote = false;
      continue;
    }
    if ((c == '\'' || c == '"') && !tag_ended && !is_text) {
      in_quote = true;
      quote = c;
      continue;
    }
    if (c == '>') {
      if (i > 0 && (d[i - 1] == '/' || d[i - 1] == '?' || declaration)) {
        closed = true;
        cut = i + 1;
        cut_after_tag = true;
        break;
      }
      if (tag_ended) {
        errors.push_back(str(kErrorStrayGt));
        log_escaped("xml_tree::CutOffFirstSegmentStart() found end of tag '>' without the start '<'");
      }
      tag_ended = true;
      continue;
    }
    if (c == '<' && (tag_ended || is_text)) {
      if (bytes_at(d, n, i, kCdataStart, kCdataStartLen)) {
        int end = find_bytes(d, n, i + kCdataStartLen, "]]>", 3);
        if (end < 0) {
          errors.push_back(str(kErrorCdata));
          log_escaped("xml_tree::CutOffFirstSegmentStart() parse-error: cannot find end of <![CDATA[");
          i += kCdataStartLen - 1;
        } else {
          i = end + 2;
        }
        continue;
      }
      cut = i;
      break;
    }
    if (c == '!' && i > 0 && d[i - 1] == '<') declaration = true;
    if (c == '-' && i >= 3 && d[i - 3] == '<' && d[i - 2] == '!' && d[i - 1] == '-') {
      closed = true;
      int end = find_bytes(d, n, i, "-->", 3);
      if (end < 0) {
        errors.push_back(str(kErrorComment));
        if (log_get_level() >= LOG_ERROR)
          log_printf(LOG_ERROR, LOG_MOD_PHN,
                     "xml_tree::CutOffFirstSegmentStart() parse-error: cannot find end of comment!");
        cut = i + 1;
      } else {
        cut = end + 3;
      }
      cut_after_tag = true;
      break;
    }
  }

  if (cut_after_tag) {
    str segment = source.substr(0, cut).trim(StrConst::kWhiteSpace);
    source.cut(cut);
    source.strip();
    return segment;
  }
  str segment = source.substr(0, cut);
  source.cut(cut);
  // An element closes at once when its closing tag follows its text.
  closed = is_text ? true : StripLeadingClosureIfPresent(source, errors);
  return segment;
}

bool xml_tree::StripLeadingClosureIfPresent(str& source, list<str>& errors) {
  source.strip();
  if (source.length() < 2 || source.data()[0] != '<' || source.data()[1] != '/') return false;
  int gt = source.find('>');
  if (gt >= 0) {
    source.cut(gt + 1);
    source.strip();
    return true;
  }
  errors.push_back(str(kErrorClosingTag));
  log_escaped("xml_tree::StripLeadingClosureIfPresent(): parse error: closing tag '<' without end.");
  source.cut(2);
  return true;
}

int xml_tree::FindCharOutsideQuotes(const str& source, char c) {
  const char* d = source.data();
  int n = source.length();
  char quote = 0;
  for (int i = 0; i < n; ++i) {
    if (quote != 0) {
      if (d[i] == quote) quote = 0;
    } else if (d[i] == '\'' || d[i] == '"') {
      quote = d[i];
    } else if (d[i] == c) {
      return i;
    }
  }
  return -1;
}

void xml_tree::NormaliseAttributeValue(str& value) {
  if (value.empty()) return;
  char quote = value[0];
  if (quote != '"' && quote != '\'') return;
  str content = value.trim_char(quote);
  const char* d = content.data();
  int n = content.length();
  for (int i = 0; i < n; ++i) {
    if (d[i] == '<' || d[i] == '>' || d[i] == '\'' || d[i] == '"') {
      // Decoded first, so references already in the value are not escaped
      // a second time.
      value = xml_quote_attribute(xml_unescape(content, false), false);
      return;
    }
  }
}

void xml_tree::AddAttributePiece(const str& raw) {
  str piece = raw.trim(StrConst::kWhiteSpace);
  if (piece.empty()) return;
  int eq = piece.find('=');
  if (eq > 0) {
    str value = piece.substr(eq + 1).trim(StrConst::kWhiteSpace);
    NormaliseAttributeValue(value);
    attributes.push_back(name_value(piece.substr(0, eq).trim(StrConst::kWhiteSpace), value));
    return;
  }
  // A bare name: kept with an empty value. Other words are dropped.
  if (eq < 0 && is_attribute_name(piece)) attributes.push_back(name_value(piece, str()));
}

void xml_tree::Parse(str& source, int depth, parse_state& state) {
  Clear();
  valid = 1;
  bool closed = false;
  bool is_text = false;
  str segment = CutOffFirstSegmentStart(source, closed, is_text, parse_errors);
  const char* d = segment.data();
  int n = segment.length();
  if (n == 0 || is_text || d[0] != '<') {
    text = segment;
    return;
  }

  int i = 1;
  while (i < n && is_tag_space(d[i])) ++i;
  if (i < n && d[i] == '!') {
    // A comment or declaration: its name is its content.
    str content = segment.substr(i);
    if (content.starts_with(str("!--"), true)) {
      // Cut after the "--" of the first "-->"; an unterminated comment
      // (no "-->") keeps only the "!".
      name = content.substr(0, content.find(str("-->"), true) + 2);
    } else {
      int gt = FindCharOutsideQuotes(content, '>');
      name = gt < 0 ? content : content.substr(0, gt);
    }
    return;
  }

  int name_start = i;
  if (i < n && d[i] == '?') ++i;
  while (i < n && is_name_char(static_cast<unsigned char>(d[i]))) ++i;
  name = segment.substr(name_start, i - name_start);
  while (i < n && is_tag_space(d[i])) ++i;

  // Attribute pieces, split at tag white space outside quotes. A piece
  // goes on over white space around its "=" (name = "value").
  int piece = i;
  int after_tag = n;
  char quote = 0;
  for (; i < n; ++i) {
    char c = d[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (is_tag_space(c)) {
      int next = i;
      while (next < n && is_tag_space(d[next])) ++next;
      str so_far = segment.substr(piece, i - piece).trim(StrConst::kWhiteSpace);
      if (!so_far.empty() && next < n) {
        bool has_eq = so_far.find('=') >= 0;
        bool ends_eq = so_far[so_far.length() - 1] == '=';
        bool tag_end = d[next] == '/' || d[next] == '>' || d[next] == '?';
        if ((!has_eq && d[next] == '=') || (ends_eq && !tag_end)) {
          i = next - 1;
          continue;
        }
      }
      AddAttributePiece(segment.substr(piece, i - piece));
      piece = i + 1;
      continue;
    }
    if (c == '/' || c == '>' || c == '?') {
      AddAttributePiece(segment.substr(piece, i - piece));
      after_tag = i + ((c == '/' || c == '?') ? 2 : 1);
      break;
    }
  }
  str rest = segment.substr(after_tag);
  if (closed) {
    text = rest;
    return;
  }
  // White space in front of the first child is dropped.
  if (!rest.trim(StrConst::kWhiteSpace).empty()) text = rest;

  while (!StripLeadingClosureIfPresent(source, parse_errors)) {
    if (source.empty()) {
      parse_errors.push_back(str(kErrorMissingClose));
      if (log_get_level() >= LOG_ERROR)
        log_printf(LOG_ERROR, LOG_MOD_PHN, "Malformed xml (near %s)\n", name.c_str());
      return;
    }
    if (depth + 1 >= kMaxDepth) {
      // The rest of the document is dropped; the open ancestors end without
      // reporting their missing closing tags again.
      parse_errors.push_back(str(kErrorTooDeep));
      if (log_get_level() >= LOG_ERROR)
        log_printf(LOG_ERROR, LOG_MOD_PHN, "Malformed xml (near %s): %s\n", name.c_str(), kErrorTooDeep);
      state.aborted = true;
      source = str();
      return;
    }
    int before = source.length();
    children.emplace_back();
    children.back().Parse(source, depth + 1, state);
    if (state.aborted) return;
    if (source.length() >= before) return;  // no progress: never loop
  }
}

str xml_tree::CutFirstElement(str& buffer) {
  const char* d = buffer.data();
  int n = buffer.length();
  int depth = 0;
  char prev = 0;
  bool cdata = false;
  for (int i = 0; i < n; ++i) {
    char c = d[i];
    if (cdata) {
      if (c == '>' && i >= 2 && d[i - 1] == ']' && d[i - 2] == ']') cdata = false;
      continue;
    }
    if (c == '<' && bytes_at(d, n, i, kCdataStart, kCdataStartLen)) {
      cdata = true;
      continue;
    }
    if (prev == '<') depth += (c == '/') ? -1 : 1;
    if (c == '>') {
      if (prev == '/' || prev == '?' || prev == '-') --depth;
      if (depth == 0) {
        str element = buffer.substr(0, i + 1);
        buffer.cut(i + 1);
        return element;
      }
    }
    prev = c;
  }
  str element = buffer;
  buffer = str();
  return element;
}

str xml_tree::GetCdataContent(const str& source) {
  int start = source.find(str(kCdataStart), true);
  if (start < 0) return source;
  int end = source.find(str("]]>"), true);
  int content = start + kCdataStartLen;
  if (end < 0 || end < start) return source.substr(content);
  return source.substr(content, end - content);
}
