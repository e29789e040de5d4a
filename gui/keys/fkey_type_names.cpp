/*
 * Builds the set of type words once, during static initialization, and uses it to strip a leading
 * type word from a setting's text.
 */
#include "gui/keys/fkey_type_names.h"

namespace {

sset<str> type_names() {
  sset<str> names;
  for (const char* name : {"dest", "dtmf", "line", "icom", "orbit", "recorder", "mult", "url", "p2t", "keyevent", "speed",
                           "none", "button", "presence", "blf", "ivr", "transfer", "conference", "redirect",
                           "auto_answer", "call_agent", "xml", "multicast"})
    names.insert(str(name));
  return names;
}

}  // namespace

const sset<str> fkey_type_names = type_names();

str mb_remove_cmd(const str& text) {
  const int blank = text.find(' ');
  const str head = blank < 0 ? text : text.left(blank);
  if (!fkey_type_names.contains(head)) return text;
  // A type word alone gives an empty text; "url a b" gives "a b".
  return blank < 0 ? str() : text.substr(blank + 1);
}
