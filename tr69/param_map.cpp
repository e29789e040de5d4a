// The parameter map text: reading, storing, the line cursor and the
// lookups by path.

#include <cstring>

#include "core/files.h"
#include "core/log.h"
#include "tr69/param_parser.h"

namespace {

const char kMapFile[] = "/qeltconfig/param_map.xml";
const char kMapFactoryFile[] = "/qeltconfig/param_map.org";
const char kBlank[] = " \t\r\n";

bool is_modifier_byte(char c) { return c == '!' || c == '*' || c == '&' || c == '$'; }

int modifier_code(char c) {
  switch (c) {
    case '!':
      return kParamReadOnly;
    case '*':
      return kParamActive;
    case '&':
      return kParamUnsupported;
    case '$':
      return kParamSilent;
    default:
      return kParamPassive;
  }
}

}  // namespace

bool is_param_comment(const str& line) { return line.length() <= 1 || line.find('#') >= 0; }

bool parse_param_line(const str& line_in, param_line& out) {
  str line = line_in;
  if (line.length() > 0 && line[line.length() - 1] == '\r') line = line.left(line.length() - 1);
  if (is_param_comment(line)) return false;
  int colon = line.find(':');
  if (colon < 0) return false;
  int eq = line.find('=', colon + 1);
  if (eq < 0) return false;
  int path_end = eq;
  out.modifier = kParamPassive;
  if (eq > colon + 1 && is_modifier_byte(line[eq - 1])) {
    path_end = eq - 1;
    out.modifier = modifier_code(line[eq - 1]);
  }
  out.type = line.left(colon);
  if (out.type.length() > 0 && out.type[0] == '"') {
    int close = out.type.find('"', 1);
    out.type = close > 0 ? out.type.substr(1, close - 1) : out.type.substr(1);
  }
  out.path = line.substr(colon + 1, path_end - colon - 1);
  out.head = line.left(eq);
  out.value = line.substr(eq + 1).trim(kBlank);
  return !out.path.empty();
}

param_map_cursor::param_map_cursor(const str& text)
    : rest(text), text_(text) {}

bool param_map_cursor::next_line() {
  if (rest.empty()) return false;
  int lf = rest.find('\n');
  if (lf < 0) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "set_line: Corrupt Param Map File. \n");
    return false;
  }
  current = rest.left(lf);
  rest = rest.substr(lf + 1);
  return true;
}

namespace {

// Whether the line's path, as parse_param_line takes it, can be `path`
// (or begin with it; paths compare exactly): a look at the bytes after
// the line's first ':' that makes no strings, so that a search runs at the
// speed of the text. Only a line that passes is parsed.
bool may_match(const char* line, int length, const str& path, bool partial) {
  const void* colon = memchr(line, ':', static_cast<size_t>(length));
  if (colon == nullptr) return false;
  const int from = static_cast<int>(static_cast<const char*>(colon) - line) + 1;
  const int n = path.length();
  if (length - from < n || memcmp(line + from, path.data(), static_cast<size_t>(n)) != 0) return false;
  if (partial) return true;
  const int after = from + n;
  if (after < length && line[after] == '=') return true;
  return after + 1 < length && is_modifier_byte(line[after]) && line[after + 1] == '=';
}

}  // namespace

bool param_map_cursor::find_line(const str& path) {
  if (before.empty() && line == 0) {
    int lf = rest.find('\n');
    if (lf < 0) {
      log_printf(LOG_NOTICE, LOG_MOD_TR69, "set_line: Corrupt Param Map File. \n");
      line = -1;
      current = str();
      return false;
    }
    current = rest.left(lf);
    rest = rest.substr(lf + 1);
  }
  bool partial = path.length() > 0 && path[path.length() - 1] == '.';
  // The lines are walked by offset into the text: `before` is cut from it
  // only for the line found.
  const char* data = text_.data();
  const int end = text_.length();
  int at = end - rest.length();
  while (!path.empty() && at < end) {
    const void* lf = memchr(data + at, '\n', static_cast<size_t>(end - at));
    const int line_end = lf != nullptr ? static_cast<int>(static_cast<const char*>(lf) - data) : end;
    const int next = lf != nullptr ? line_end + 1 : end;
    ++line;
    if (may_match(data + at, line_end - at, path, partial)) {
      current = text_.substr(at, line_end - at);
      param_line parsed;
      if (parse_param_line(current, parsed) &&
          (partial ? parsed.path.starts_with(path, true) : parsed.path.equals(path, true))) {
        before = text_.left(at);
        rest = text_.substr(next);
        log_printf(LOG_DEBUG2, LOG_MOD_TR69, "path %s is at line %i \n", path.c_str(), line);
        return true;
      }
    }
    at = next;
  }
  log_printf(LOG_NOTICE, LOG_MOD_TR69, "line for %s not found\n", path.c_str());
  before = text_;
  rest = str();
  line = -1;
  current = str();
  return false;
}

param_parser::param_parser(param_host& host) : host_(host) {}

param_parser::~param_parser() = default;

const str& param_parser::map() {
  if (!map_text_.empty()) {
    log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Returning Param Map from memory\n");
    return map_text_;
  }
  map_text_ = file_read(kMapFile);
  if (map_text_.empty()) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Read Param Map from org file\n");
    map_text_ = file_read(kMapFactoryFile);
  } else {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "Read Param Map from file\n");
  }
  return map_text_;
}

// Every write of the map file goes through here; file_write replaces the
// file atomically.
void param_parser::set_map(const str& text, const str& log_text, bool write) {
  map_text_ = text;
  if (write) {
    log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Update Param Map and write it back to the file (%s). \n",
               log_text.c_str());
    if (batch_depth_ > 0)
      write_due_ = true;
    else
      file_write(kMapFile, text);
  } else {
    log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Update Param Map (%s). \n", log_text.c_str());
  }
}

void param_parser::end_write_batch() {
  if (batch_depth_ > 0) --batch_depth_;
  if (batch_depth_ > 0 || !write_due_) return;
  write_due_ = false;
  file_write(kMapFile, map_text_);
}

str param_parser::extract_param_name(const str& line) {
  log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Extracting param name for line %s.\n", line.c_str());
  param_line parsed;
  return parse_param_line(line, parsed) ? parsed.path : str();
}

str param_parser::get_parameter_type(const str& path) {
  param_map_cursor c(map());
  param_line parsed;
  if (c.find_line(path) && parse_param_line(c.current, parsed) && !parsed.type.empty()) {
    log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Found parameter type %s for object %s.\n", parsed.type.c_str(),
               path.c_str());
    return parsed.type;
  }
  log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Did not found parameter type for object %s.\n", path.c_str());
  return str();
}

int param_parser::get_parameter_modifier(const str& path) {
  param_map_cursor c(map());
  param_line parsed;
  if (!c.find_line(path) || !parse_param_line(c.current, parsed)) {
    log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Coudl not find a parameter modifier for path %s.\n", path.c_str());
    return kParamNoLine;
  }
  log_printf(LOG_DEBUG2, LOG_MOD_TR69, "Found parameter modifier for path %s.\n", path.c_str());
  return parsed.modifier;
}

bool param_parser::is_dynamic(const str& path) {
  param_map_cursor c(map());
  param_line parsed;
  if (!c.find_line(path) || !parse_param_line(c.current, parsed)) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "is_dynamic: could not find path %s\n", path.c_str());
    return false;
  }
  return parsed.value.find('{') >= 0;
}

bool param_parser::update_value(const str& path, const str& value, bool to_file, bool apply) {
  param_map_cursor c(map());
  param_line parsed;
  if (!c.find_line(path) || !parse_param_line(c.current, parsed)) {
    log_printf(LOG_NOTICE, LOG_MOD_TR69, "could not write %s as it does not exist in the param_map\n",
               path.c_str());
    return false;
  }
  // A line break in the value would add lines to the map.
  if (value.find('\n') >= 0 || value.find('\r') >= 0 || value.find('\0') >= 0) return false;
  str fresh = value.trim(kBlank);
  if (apply && !fresh.equals(parsed.value, true)) {
    str text = c.before;
    text += parsed.head;
    text += '=';
    text += fresh;
    text += '\n';
    text += c.rest;
    set_map(text, str("update ") + path, to_file);
  }
  return true;
}
