#include "lid/ustar.h"

#include <sys/stat.h>
#include <unistd.h>

#include "lid/lidutil.h"
#include "lid/netsvc.h"
#include "platform/platform.h"

long octal_field_value(const char* field, int n) {
  long v = 0;
  for (int i = 0; i < n - 1; ++i) {
    char c = field[i];
    v = v * 8 + (c >= '0' && c <= '7' ? c - '0' : 0);
  }
  return v;
}

namespace {

// A name that stays below the root: not absolute, no ".." component.
bool safe_name(const str& name) {
  if (name.starts_with("/") || name.starts_with("\\")) return false;
  str rest = name;
  int start = 0;
  for (int i = 0; i <= rest.length(); ++i) {
    if (i == rest.length() || rest[i] == '/' || rest[i] == '\\') {
      if (rest.substr(start, i - start).equals("..", 2, true)) return false;
      start = i + 1;
    }
  }
  return true;
}

str field_text(const str& archive, int at, int n) {
  str f = archive.substr(at, n);
  int nul = f.find('\0', 0);
  return nul >= 0 ? f.left(nul) : f;
}

}  // namespace

str ustar_extract(const str& archive) {
  if (archive.length() < 1024) return "-01 File to short.";
  str failures;
  int at = 0;
  while (at < archive.length()) {
    if (archive.length() - at < 512) break;
    const char* h = archive.data() + at;
    if (!str(h + 257, 6).equals("ustar ", 6, true))
      return "-02 No valid ustar tar format.";
    if (h[0] == '\0') return "-03 No file name.";
    str name = field_text(archive, at, 100);
    long size = octal_field_value(h + 124, 12);
    char type_char = h[156];
    long type = type_char >= '0' && type_char <= '9' ? type_char - '0' : 0;
    str path = "/" + name;
    if (!safe_name(name)) {
      failures += "-12 Unsafe file name: " + path + ";";
    } else if (type == 0) {
      show_line(5, "Copy: " + path);
      if (size < 0 || size > archive.length() - at - 512) {
        failures += "-04 Couldn't write: " + path + ";";
      } else {
        const char* data = h + 512;
        if (!file_write_bytes(path, data, static_cast<int>(size))) {
          std::string rooted = platform_path(path.view());
          unlink(rooted.c_str());
          if (file_write_bytes(path, data, static_cast<int>(size))) {
            chmod(rooted.c_str(), 0755);
          } else {
            show_line(4, "Error: Couldnt write file:");
            show_line(5, path);
            wait_any_key();
            show_line(4, "");
            failures += "-04 Couldn't write: " + path + ";";
          }
        }
      }
    } else if (type == 1 || type == 2) {
      // Links could point out of the target folder: refused.
      str target = "/" + dir_part(name) + field_text(archive, at + 157, 100);
      show_line(5, str(type == 1 ? "Create (HLK): " : "Create (SLK): ") + path);
      failures += str(type == 1 ? "-10 Couldn't create hard link: " : "-11 Couldn't create symbolic link: ") +
                  path + ", " + target + ";";
    } else if (type == 3 || type == 4 || type == 6) {
      // Device nodes and FIFOs are not unpacked.
      const char* step = type == 3 ? "Create (CHR): " : type == 4 ? "Create (BLK): " : "Create (FIFO): ";
      const char* text = type == 3   ? "-05 Couldn't create character device: "
                         : type == 4 ? "-06 Couldn't create block device: "
                                     : "-08 Couldn't create FIFO: ";
      show_line(5, step + path);
      failures += text + path + ";";
    } else if (type == 5) {
      if (!(name == "./")) {
        show_line(5, "Create (DIR): " + path);
        std::string rooted = platform_path(path.view());
        if (mkdir(rooted.c_str(), 0755) != 0) failures += "-07 Couldn't create directory: " + path + ";";
      }
    } else {
      str t(type_char, 1);
      show_line(5, "Unknown file type: " + t + ", file: " + path);
      wait_any_key();
      return "-09 No valid file type: " + t + ", file: " + path + ";";
    }
    at += 512;
    if (type == 0 && size > 0) at += static_cast<int>(512 * ((size + 511) / 512));
  }
  return failures;
}
