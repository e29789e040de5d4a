// The codec-list fields of the web pages.

#include "settings/settings.h"
#include "sip/codecs/codecs.h"
#include "xml/xml_tree.h"

namespace {

// The setting a codec command names (word 1, "$l" standing for the line),
// codec_priority_list of the line when it names none. False when it names
// no element of an array setting.
bool named_element(settings& set, const str& command, int line, str& name, int& id, int& index) {
  name = command.trim().field(1, ' ');
  if (name.empty()) name = "codec_priority_list$l";
  name = name.replace_first("$l", str(line, 0));
  str base;
  str index_text;
  split_indexed_name(name, base, index_text);
  id = set.find_array_setting(base);
  if (id == aid::no_array_setting || !index_text.is_number()) return false;
  index = index_text.to_int();
  return set.array_in_range(id, index);
}

}  // namespace

str codec_list_input_html(settings& set, const str& command, int line) {
  str name;
  int id = 0;
  int index = 0;
  bool found = named_element(set, command, line, name, id, index);
  str value = found ? set.get_array_value(id, index) : str();
  bool read_only = !found || !set.array_is_writable(id, index);
  str out("<input type=\"text\"");
  if (read_only) out.append(" disabled");
  out.append(" id=\"");
  out.append(xml_escape(name));
  out.append("\" value=\"");
  out.append(xml_escape(value));
  out.append("\" name=\"");
  out.append(xml_escape(name));
  out.append("\" class=\"inputbig\">");
  return out;
}

str codec_list_support_html(settings& set, const str& command, int line) {
  str name;
  int id = 0;
  int index = 0;
  if (!named_element(set, command, line, name, id, index)) return str();
  list<str> items;
  for (const str& key : set.get_array_value(id, index).tokenize(",", " \t", true)) {
    if (find_codec_by_key(key) != nullptr) items.push_back(xml_escape(key));
    else items.push_back(str("<s>") + xml_escape(key) + "</s>");
  }
  return str::join(items, ", ");
}
