#include "settings/stored_files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "settings/settings_private.h"
#include "xml/xml_recover.h"
#include "xml/xml_tree.h"

namespace {

const char kConfigDir[] = "/qeltconfig";

int line_of(const str& text, int offset) {
  int line = 1;
  for (int i = 0; i < offset && i < text.length(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// "<name>.tmp<pid>-<n>": the pid, or -1 for any other name.
long temp_file_pid(const str& name) {
  int at = name.find(str(".tmp"), true);
  if (at <= 0) return -1;
  str rest = name.substr(at + 4);
  int dash = rest.find('-');
  if (dash <= 0 || dash + 1 >= rest.length()) return -1;
  str pid = rest.left(dash);
  str count = rest.substr(dash + 1);
  if (!pid.is_number() || !count.is_number() || pid[0] == '-' || count[0] == '-') return -1;
  return pid.to_long();
}

bool process_runs(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

str good_copy_of(const char* path) { return str(path) + ".good"; }

bool same_bytes(const str& a, const str& b) {
  return a.length() == b.length() && std::memcmp(a.data(), b.data(), static_cast<size_t>(a.length())) == 0;
}

void move_aside(const char* path) {
  std::string from = platform_path(path);
  std::string to = platform_path((std::string(path) + ".bad"));
  if (rename(from.c_str(), to.c_str()) != 0)
    log_printf(LOG_ERROR, LOG_MOD_SETTINGS, "Settings: cannot move %s aside: errno %d\n", path, errno);
}

bool read_whole(settings& set, const str& text, int loading) { return set.read_xml_text(text, loading) != 0; }

// The name of the element whose end tag closes the text ("</tbook>"), or
// empty when the text does not end with one.
str closing_name(const str& text) {
  str t = text.trim(" \t\r\n");
  if (t.length() < 4 || t[t.length() - 1] != '>') return str();
  const int open = t.rfind(str("</"));
  if (open < 0) return str();
  str name = t.substr(open + 2, t.length() - open - 3).trim(" \t\r\n");
  for (int i = 0; i < name.length(); ++i) {
    const char c = name[i];
    if (!(c == '-' || c == '_' || c == ':' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
          (c >= 'A' && c <= 'Z')))
      return str();
  }
  return name;
}

// Every entry of a damaged text that is well-formed on its own. When the
// damage took the root's start tag (the first start tag left is no
// document's), the document is read under the root its end tag names, as
// the phone writes it (UTF-8, e="2").
xml_recovery recover_entries(const str& text) {
  xml_recovery r = xml_recover_document(text);
  const str root = closing_name(text);
  const bool root_lost = !r.root.IsValid() || !is_settings_document_root(r.root.GetTagName());
  if (root_lost && !root.empty() && is_settings_document_root(root)) {
    xml_recovery again = xml_recover_document("<" + root + " e=\"2\">" + text);
    // Put in front of the damaged text, the root may make it whole.
    if (!again.damaged) again.kept = again.root.ChildCount();
    if (again.root.IsValid()) r = again;
  }
  return r;
}

// A damaged file without a good copy that is whole: what it still holds,
// or what its damaged copy holds when that is more.
bool read_damaged(settings& set, const char* path, const str& text, int damaged_at, const str& copy_text,
                  int loading) {
  // A document's root read beats any other; then more entries do.
  auto score = [](const xml_recovery& x) {
    if (!x.root.IsValid()) return -1L;
    return (is_settings_document_root(x.root.GetTagName()) ? 1L << 32 : 0L) + x.kept;
  };
  xml_recovery r = recover_entries(text);
  const char* from = "it";
  if (!copy_text.empty()) {
    xml_recovery other = recover_entries(copy_text);
    if (score(other) > score(r)) {
      r = other;
      from = "its damaged good copy";
    }
  }
  log_printf(LOG_ERROR, LOG_MOD_SETTINGS,
             "Settings: %s is damaged at byte %d (line %d) and has no whole good copy: %d elements read from %s, "
             "%d pieces passed over; the file is kept as %s.bad\n",
             path, damaged_at, line_of(text, damaged_at), r.kept, from, r.skipped, path);
  if (!r.root.IsValid()) return false;
  int outer = set.loading;
  set.loading = loading;
  int result = set.read_xml_settings(r.root);
  set.loading = outer;
  return result != 0;
}

}  // namespace

bool write_stored_file(const char* path, const str& text) {
  if (!write_file(str(path), text)) return false;
  // The file is on disk whole before its copy is touched, so a power cut
  // at any moment leaves at least one of the two as last stored: the copy
  // is not waited for, and a start that finds it unlike the file writes
  // it again.
  const str copy = good_copy_of(path);
  if (!write_file_unflushed(copy, text))
    log_printf(LOG_ERROR, LOG_MOD_SETTINGS, "Settings: cannot write %s, written again with the next store\n",
               copy.c_str());
  return true;
}

bool read_stored_settings_file(settings& set, const char* path, int loading) {
  struct keys_file_mark {
    settings& set;
    bool outer;
    keys_file_mark(settings& s, bool keys) : set(s), outer(s.loading_keys_file) { set.loading_keys_file = keys; }
    ~keys_file_mark() { set.loading_keys_file = outer; }
  } mark(set, str(path).ends_with("/fkeys.xml", true));
  // The files on flash have good copies; those in /tmp come from lid anew
  // with each start.
  const str copy = str(path).starts_with(str(kConfigDir) + "/", true) ? good_copy_of(path) : str();
  const int size = file_size(path);
  if (size <= 0) {
    // Emptied or removed on purpose (a reset): its copy must not bring
    // back what it held.
    if (!copy.empty() && file_size(copy) >= 0) file_remove(copy);
    return false;
  }
  str text;
  const char* damage = nullptr;
  const int limit = write_file_limit(path);
  int damaged_at = -1;
  if (size > limit) {
    log_printf(LOG_ERROR, LOG_MOD_SETTINGS,
               "Settings: %s holds %d bytes, more than the %d bytes a store may write: not read, moved to %s.bad\n",
               path, size, limit, path);
    move_aside(path);
    damage = "too large";
  } else {
    text = file_read(path);
    if (xml_well_formed(text, &damaged_at)) {
      if (!copy.empty() && !same_bytes(file_read(copy), text) && !write_file(copy, text))
        log_printf(LOG_ERROR, LOG_MOD_SETTINGS, "Settings: cannot write %s\n", copy.c_str());
      return read_whole(set, text, loading);
    }
    damage = "damaged";
    if (!write_file(str(path) + ".bad", text))
      log_printf(LOG_ERROR, LOG_MOD_SETTINGS, "Settings: cannot keep %s.bad\n", path);
  }
  const str good = !copy.empty() && file_size(copy) > 0 && file_size(copy) <= limit ? file_read(copy) : str();
  if (!good.empty() && xml_well_formed(good)) {
    log_printf(LOG_ERROR, LOG_MOD_SETTINGS,
               "Settings: %s is %s (kept as %s.bad): started from its good copy %s\n", path, damage, path,
               copy.c_str());
    if (!write_file(str(path), good)) log_printf(LOG_ERROR, LOG_MOD_SETTINGS, "Settings: cannot restore %s\n", path);
    return read_whole(set, good, loading);
  }
  if (text.empty() && good.empty()) return false;
  return read_damaged(set, path, text, damaged_at, good, loading);
}

int remove_stale_settings_temp_files() {
  list<str> names;
  if (!list_directory(kConfigDir, str(), names)) return 0;
  int removed = 0;
  for (const str& name : names) {
    long pid = temp_file_pid(name);
    if (pid < 0 || (pid != getpid() && process_runs(pid))) continue;
    file_remove(str(kConfigDir) + "/" + name);
    ++removed;
  }
  if (removed > 0)
    log_printf(LOG_NOTICE, LOG_MOD_SETTINGS, "Settings: removed %d temporary files of stores cut short\n", removed);
  return removed;
}
