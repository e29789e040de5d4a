// The Dialog screen's texts that need nothing of the GUI: the header
// fields a pickup target may add to its INVITE, the state codes of the
// monitored dialogs and the key names put in front of equal entries.

#include "core/encode.h"
#include "core/log.h"
#include "core/text_util.h"
#include "gui/call_features/dialog_texts.h"

namespace {

// Header fields that a pickup target's URI may add to the INVITE.
const char* const kPickupHeaders[] = {"Replaces", "Subject", "Priority", "Alert-Info", "Call-Info", "Referred-By"};

bool allowed_pickup_header(const str& name) {
  for (const char* allowed : kPickupHeaders)
    if (name.equals(str(allowed), false)) return true;
  return false;
}

bool header_name_ok(const str& name) {
  if (name.empty()) return false;
  for (int i = 0; i < name.length(); ++i) {
    char c = name[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// No control byte at all: a header value holds neither CR, LF nor NUL.
bool dialog_texts::clean_header_text(const str& text) {
  for (int i = 0; i < text.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t') return false;
    if (c == 0x7f) return false;
  }
  return true;
}

str dialog_texts::pickup_header_lines(const str& header_part) {
  str out;
  for (int i = 0;; ++i) {
    str field = get_query_field(header_part, i);
    if (field.empty()) break;
    str name = field;
    str value;
    int eq = field.find('=');
    if (eq >= 0) {
      name = field.left(eq);
      value = url_unescape(field.substr(eq + 1));
    }
    name = name.trim();
    value = value.trim();
    if (value.empty() || !header_name_ok(name) || !allowed_pickup_header(name) || !clean_header_text(value)) {
      log_printf(LOG_WARN, LOG_MOD_GUI, "Dialog pickup: a header field of the target is left out\n");
      continue;
    }
    out += name + ": " + value + "\r\n";
  }
  return out;
}

// Entries with equal texts get the names of their keys in front.
void dialog_texts::prefix_dialog_key_names(list<str>& items, list<str>& values) {
  auto item = items.begin();
  auto value = values.begin();
  for (; item.valid() && value.valid(); ++item, ++value) {
    list<str> names;
    names.push_back(block_value(*value, "monitor_pkey"));
    auto later_item = item;
    auto later_value = value;
    ++later_item;
    ++later_value;
    while (later_item.valid() && later_value.valid()) {
      if (!later_item->equals(*item, false)) {
        ++later_item;
        ++later_value;
        continue;
      }
      str name = block_value(*later_value, "monitor_pkey");
      if (names.contains(name)) {
        later_item = items.erase(later_item);
        later_value = values.erase(later_value);
        continue;
      }
      names.push_back(name);
      *later_item = str("(") + name + ") " + *later_item;
      ++later_item;
      ++later_value;
    }
    if (names.count() > 1) *item = str("(") + names.front() + ") " + *item;
  }
}

monitor_state dialog_texts::dialog_state_code(const str& state_text) {
  if (state_text == "ringing") return monitor_state::ringing;
  if (state_text == "talking") return monitor_state::talking;
  if (state_text == "proceeding") return monitor_state::proceeding;
  return monitor_state::idle;
}

str dialog_texts::ring_mark() { return str("\xE0\xA1\x98"); }  // U+0858
str dialog_texts::call_mark() { return str("\xE0\xA1\x96"); }  // U+0856

str dialog_texts::block_value(const str& block, const char* key) { return str::header_value(block, str(key)); }
bool dialog_texts::block_has(const str& block, const char* key) { return block.contains(str(key)); }

void dialog_texts::add_entry(list<str>& items, list<str>& values, const str& text, const str& block, bool front) {
  if (front) {
    items.push_front(text);
    values.push_front(block);
  } else {
    items.push_back(text);
    values.push_back(block);
  }
}
