// The name a language file gives its language.

#include <cstdio>

#include "core/log.h"
#include "gui/screens/screens.h"
#include "xml/read_xml.h"
#include "xml/xml_tree.h"

namespace {

const char kMarker[] = "<language t=\"";
constexpr int kMarkerLength = 13;
constexpr int kPieceBytes = 127;

}  // namespace

str gui_screens::read_language_name(const str& path, bool web) {
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) {
    log_printf(LOG_ALERT, LOG_MOD_GUI, "Could not open language file %s\n", path.c_str());
    return str();
  }
  // The name usually stands near the top: look for it piece by piece before
  // parsing the whole document.
  char piece[kPieceBytes + 1];
  str buffer;
  while (fgets(piece, sizeof(piece), f) != nullptr) {
    buffer += str(piece);
    int at = buffer.find(str(kMarker), true);
    if (at < 0) {
      buffer.clear();
      continue;
    }
    buffer = buffer.substr(at);
    int quote = buffer.substr(kMarkerLength).find('"');
    if (quote < 0) continue;
    fclose(f);
    log_printf(LOG_NOTICE, LOG_MOD_GUI, "Fast read of %s successful.\n", path.c_str());
    return xml_unescape(buffer.substr(kMarkerLength, quote));
  }
  fclose(f);
  log_printf(LOG_NOTICE, LOG_MOD_GUI, "Fast read of %s unsuccessful, trying XML parser.\n", path.c_str());
  list<str> names = read_xml(path, web ? "w_phrases" : "phrases", "language", str(), "t", true);
  return names.empty() ? str() : names.front();
}
