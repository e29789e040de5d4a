#include "settings/stored_files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/files.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "settings/settings_private.h"
#include "xml/xml_recover.h"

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

}  // namespace

bool read_stored_settings_file(settings& set, const char* path, int loading) {
  int size = file_size(path);
  if (size <= 0) return false;
  str bad = str(path) + ".bad";
  int limit = write_file_limit(path);
  if (size > limit) {
    log_printf(LOG_ERROR, LOG_MOD_SETTINGS,
               "Settings: %s holds %d bytes, more than the %d bytes a store may write: not read, moved to %s\n",
               path, size, limit, bad.c_str());
    std::string from = platform_path(path);
    std::string to = platform_path(bad.view());
    if (rename(from.c_str(), to.c_str()) != 0)
      log_printf(LOG_ERROR, LOG_MOD_SETTINGS, "Settings: cannot move %s aside: errno %d\n", path, errno);
    return false;
  }
  str text = file_read(path);
  if (text.empty()) return false;
  xml_recovery r = xml_recover_document(text);
  if (!r.damaged) return set.read_xml_text(text, loading) != 0;
  log_printf(LOG_ERROR, LOG_MOD_SETTINGS,
             "Settings: %s is damaged at byte %d (line %d): %d elements read from it, %d pieces passed over; "
             "the file is kept as %s\n",
             path, r.first_damage, line_of(text, r.first_damage), r.kept, r.skipped, bad.c_str());
  if (!write_file(bad, text)) log_printf(LOG_ERROR, LOG_MOD_SETTINGS, "Settings: cannot keep %s\n", bad.c_str());
  if (!r.root.IsValid()) return false;
  int outer = set.loading;
  set.loading = loading;
  int result = set.read_xml_settings(r.root);
  set.loading = outer;
  return result != 0;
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
