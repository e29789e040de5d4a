// The attribute-list reader of the language files.

#include "xml/read_xml.h"

#include "core/clock.h"
#include "core/files.h"
#include "core/log.h"
#include "xml/xml_tree.h"

list<str> read_xml(const str& source, const str& root_tag, const str& entry_tag,
                   const str& key_attribute, const str& text_attribute, bool from_file) {
  list<str> values;
  str text = from_file ? file_read(source) : source;
  if (text.empty()) return values;

  int64_t start = clock_now_ms();
  xml_tree root(text, true);
  long took = static_cast<long>(clock_now_ms() - start);
  if (log_get_level() >= LOG_DEBUG1)
    log_printf(LOG_DEBUG1, LOG_MOD_PHN, "read_xml (%s) took %ld msecs\n", source.c_str(), took);

  if (!root.IsValid() || !(root.GetTagName() == root_tag)) return values;
  bool one_byte = !(root.GetAttribute(str("e")) == "2");
  if (log_get_level() >= LOG_DEBUG1)
    log_printf(LOG_DEBUG1, LOG_MOD_PHN, "found one byte encoding: %d\n", one_byte ? 1 : 0);

  for (auto entry = root.ChildrenBegin(); entry.valid(); ++entry) {
    if (!(entry->GetTagName() == entry_tag)) continue;
    if (!key_attribute.empty())
      values.push_back(xml_unescape(entry->GetAttribute(key_attribute, false), false));
    values.push_back(xml_unescape(entry->GetAttribute(text_attribute, one_byte), one_byte));
  }
  return values;
}
