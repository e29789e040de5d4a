// The old flat settings file: length-prefixed "name:perm:value" records.

#include "settings/old_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "core/files.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "settings/settings_host.h"
#include "settings/settings_private.h"
#include "settings/tbook_entry.h"

namespace {

constexpr int kEntries = 200;
constexpr int kMinRecord = 4;
constexpr int kMaxRecord = 8096;

// Field of a phone-book entry named by a record prefix, or null.
str* tbook_field(tbook_entry& e, const str& name) {
  if (name.length() < 3) return nullptr;
  str prefix = name.left(3);
  if (prefix == "tn_") return &e.name;
  if (prefix == "tu_") return &e.number;
  if (prefix == "tk_") return &e.search;
  if (prefix == "tc_") return &e.type;
  if (prefix == "to_") return &e.context;
  return nullptr;
}

bool is_tbook_record(const str& name) {
  tbook_entry scratch;
  return tbook_field(scratch, name) != nullptr;
}

}  // namespace

bool read_old_settings(settings& set, const str& path, bool import_firmware_version) {
  std::string full = platform_path(path.view());
  int fd = open(full.c_str(), O_RDONLY);
  if (fd < 0) {
    SET_LOG(LOG_NOTICE, "read_old_settings: No %s found for reading.\n", path.c_str());
    return false;
  }
  SET_LOG(LOG_NOTICE, "read_old_settings: Found %s for reading.\n", path.c_str());
  str content;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0) break;
    content.append(buf, static_cast<int>(n));
  }
  close(fd);

  tbook_entry* entries = new tbook_entry[kEntries];
  int pos = 0;
  int size = content.length();
  while (pos + 2 <= size) {
    int length = (static_cast<unsigned char>(content[pos]) << 8) | static_cast<unsigned char>(content[pos + 1]);
    if (length == 0) {
      pos += 2;
      continue;
    }
    if (length == 0xFFFF) break;
    if (length < kMinRecord || length > kMaxRecord) {
      SET_LOG(LOG_ALERT, "read_old_settings: Illegal size %d\n", length);
      delete[] entries;
      return false;
    }
    str record = content.substr(pos + 2, length - 2);
    pos += length + (length & 1);
    int nul = record.find('\0');
    if (nul >= 0) record = record.substr(0, nul);
    str name, rest, perm, value;
    record.split_at(":", name, rest);
    rest.split_at(":", perm, value);
    value = value.trim(StrConst::kWhiteSpace);
    SET_LOG(LOG_NOTICE, "read_old_settings: %s (%s) = >%s<\n", name.c_str(), perm.c_str(),
            log_value(name, value).c_str());
    if (name == "update_host_f" || name == "mac" || name == "rootfs_version" ||
        name == "linux_version" || name == "application_version")
      continue;
    if (name == "firmware_version" && !import_firmware_version) continue;
    if (is_tbook_record(name)) {
      str number_text, tail;
      name.split_at("_", tail, number_text);
      int number = number_text.to_int(-1);
      // Entry numbers outside the table are skipped.
      if (!number_text.is_number() || number < 0 || number >= kEntries) continue;
      *tbook_field(entries[number], name) = value;
      continue;
    }
    if (name == "vol_speaker") value = "8";
    else if (name == "vol_handset") value = "13";
    else if (name == "speaker_mic") {
      name = "vol_speaker_mic";
      value = "5";
    } else if (name == "handset_mic") {
      name = "vol_handset_mic";
      value = "5";
    }
    set.set_by_name_with_perm(name, value, perm, true);
  }
  if (list<tbook_entry>* book = set.host() != nullptr ? set.host()->phone_book() : nullptr) {
    for (int i = 0; i < kEntries; ++i) {
      if (entries[i].name.empty() && entries[i].number.empty()) continue;
      entries[i].id = i;
      book->push_back(entries[i]);
    }
  }
  delete[] entries;
  if (unlink(full.c_str()) != 0) {
    // Without the removal the import would repeat at every start: no
    // reboot then.
    log_printf(LOG_ERROR, LOG_MOD_SETTINGS, "read_old_settings: cannot remove %s\n", path.c_str());
    return false;
  }
  if (set.host() != nullptr) set.host()->reboot(10);
  return true;
}
