// Text entry on the twelve-key pad: input-mode names, multi-tap letters,
// typing a key into the edit buffer, UTF-8 character lengths, the IPv4
// address rules and the address edit field.

#include "core/ip.h"
#include "core/regex.h"
#include "gui/display/display.h"
#include "gui/edit/edit.h"
#include "gui/state/state_machine.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "gui/base/dial_key.h"
#include "gui/display/fkey_enum.h"

namespace {

// Language text ids of the multi-tap sets (key 0 first) and the built-in
// sets.
constexpr int kUpperTextId = 1112;
constexpr int kLowerTextId = 1102;
const char* const kUpperSets[10] = {" _0", ".+@1:,?!-_/();&%*#<=>$[]", "ABCÄÁÂÀÇ2", "DEFËÉÊÈ3", "GHIÏÍÎÌ4", "JKL5",
                                    "MNOÖÓÔÒÑ6", "PQRS7", "TUVÜÚÛÙ8", "WXYZ9"};
const char* const kLowerSets[10] = {" _0", ".+@1:,?!-_/();&%*#<=>$[]", "abcäáâàç2", "defëéêè3", "ghiïíîì4", "jkl5",
                                    "mnoöóôòñ6", "pqrsß7", "tuvüúûù8", "wxyz9"};
// The title of an identity's host field, where "*" types a dot.
constexpr int kHostFieldTitleId = 167;
const char kClearedAddress[] = "0  .0  .0  .0  ";
constexpr int kPaddedLength = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The four numbers of a dotted text; a missing or non-numeric part is 0.
void address_parts(const str& text, int parts[4]) {
  for (int k = 0; k < 4; ++k) {
    str part = text.field(k, '.').trim();
    parts[k] = part.is_number() ? part.to_int(0) : 0;
  }
}

// The tests an address and a netmask pass together: not the subnet's
// broadcast or network address, not in 127/8.
bool fits_subnet(const int a[4], const int m[4]) {
  bool all_ones = true;
  for (int k = 0; k < 3; ++k) all_ones = all_ones && (a[k] | m[k]) == 255;
  if (all_ones && (a[3] | m[3]) == 255) return false;
  if (all_ones && (a[3] | m[3]) == m[3]) return false;
  if ((a[3] | m[3]) == 0) return false;
  return (a[0] | m[0]) != 127;
}

// A cursor stop of the padded address: a digit, or a blank right after a
// digit unless the part before it is a single 0 after a dot.
bool is_stop(const str& t, int p) {
  if (p < 0 || p >= t.length()) return false;
  if (is_digit(t[p])) return true;
  if (t[p] != ' ' || p == 0 || !is_digit(t[p - 1])) return false;
  return !(p >= 2 && t[p - 2] == '.' && t[p - 1] == '0');
}

int stop_before(const str& t, int cursor) {
  for (int p = cursor - 1; p >= 0; --p)
    if (is_stop(t, p)) return p;
  return cursor;
}

int stop_after(const str& t, int cursor) {
  if (cursor >= t.length()) return cursor;
  for (int p = cursor + 1; p < t.length(); ++p)
    if (is_stop(t, p)) return p;
  return t.length();
}

bool key_is(const str& key, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (key == n) return true;
  return false;
}

}  // namespace

str gui_edit::input_mode_name() const {
  if (input_mode == text_mode::lower) return "abc";
  if (input_mode == text_mode::upper) return "ABC";
  return "123";
}

str gui_edit::multitap_chars(int digit, bool upper_case) {
  if (digit < 0) digit = 0;
  if (digit > 9) digit = 9;
  str set = setting(upper_case ? aid::chars_in_upper_case : aid::chars_in_lower_case, digit);
  if (!set.empty()) return set;
  set = get_text((upper_case ? kUpperTextId : kLowerTextId) + digit);
  if (!set.empty() && set != "...") return set;
  return upper_case ? kUpperSets[digit] : kLowerSets[digit];
}

str gui_edit::multitap_char(const str& key, int press, bool upper_case) {
  if (!key.is_number()) return key;
  str set = multitap_chars(key.to_int(0), upper_case);
  int count = set.utf8_length();
  if (count <= 0) return key;
  int index = press % count;
  if (index < 0) index += count;
  return set.utf8_substr(index, 1);
}

bool gui_edit::key_is_repeat(int no_repeat) {
  if (input_mode == text_mode::digits) return false;
  const edit_key_pair keys = events.ask(&edit_events::last_keys, edit_key_pair());
  if (no_repeat != 0 || keys.key == "*" || keys.key == "#") return false;
  int64_t usecs = (keys.event.secs - keys.previous_event.secs) * 1000000 +
                  (keys.event.usecs - keys.previous_event.usecs);
  int64_t ms = (usecs + 500) / 1000;
  str timeout_text = setting(sid::stutter_timeout);
  int64_t limit = timeout_text.empty() ? 1000 : timeout_text.to_int(1000);
  bool same_event = keys.key.equals(keys.previous_key, true) && keys.pressed.secs == keys.previous_pressed.secs &&
                    keys.pressed.usecs == keys.previous_pressed.usecs &&
                    keys.event.secs == keys.previous_event.secs && keys.event.usecs == keys.previous_event.usecs;
  return ms < limit && keys.key == keys.previous_key && !same_event;
}

int gui_edit::insert_typed_key(bool guess, str& identity_text, int no_repeat) {
  const str key = events.ask(&edit_events::last_keys, edit_key_pair()).key;
  if (key_is_repeat(no_repeat)) {
    back_by_multitap = 1;
    events.raise(&edit_events::multitap_back);
    ++multitap_presses;
  } else {
    multitap_presses = 0;
  }
  str text;
  if (input_mode != text_mode::digits) text = multitap_char(key, multitap_presses, input_mode == text_mode::upper);
  else if (key == "*" && !edit_title.empty() && edit_title == get_text(kHostFieldTitleId)) text = ".";
  else text = key;
  if (edit_cursor < 0 || edit_cursor > edit_buffer.length()) edit_cursor = edit_buffer.length();
  edit_buffer = edit_buffer.left(edit_cursor) + text + edit_buffer.substr(edit_cursor);
  edit_cursor += text.length();
  events.raise(&edit_events::dial_text_changed, edit_buffer);
  const gui_state state = machine_.state;
  if (state == gui_state::edit_number || state == gui_state::transfer || state == gui_state::idle) {
    int n = settings_.current_identity() + 1;
    const list<str> number_rules = identities_[n - 1].number_rules;
    if (!number_rules.empty()) {
      str host = setting(aid::user_host, n);
      for (const str& rule : number_rules) {
        str result = regex_substitute(edit_buffer, rule, host);
        if (result.empty() || rule.length() < 2) continue;
        if (!rule.substr(1).field(2, rule[0]).contains("d")) continue;
        events.raise(&edit_events::dial_text_changed, result);
        return 1;
      }
    } else {
      bool now = false;
      str planned = edit_buffer;
      events.raise(&edit_events::dial_plan, edit_buffer, planned, now, identity_text);
      events.raise(&edit_events::dial_text_changed, planned);
      if (now || events.ask(&edit_events::dial_text, str()).empty()) return now ? 1 : 0;
    }
  }
  const str dial_text = events.ask(&edit_events::dial_text, str());
  if (!machine_.is_idle_state() &&
      (dial_text == edit_buffer || dial_text == edit_buffer.left(edit_buffer.length() - 1))) {
    const str shown = !guess || input_mode != text_mode::digits
                          ? edit_buffer
                          : events.ask(&edit_events::guessed_number, edit_buffer, edit_buffer);
    events.raise(&edit_events::dial_text_changed, shown);
  }
  return 0;
}

int gui_edit::utf8_char_length(const str& text) {
  if (text.empty()) return 0;
  unsigned char b = static_cast<unsigned char>(text[0]);
  if ((b & 0xfc) == 0xfc) return 6;
  if ((b & 0xf8) == 0xf8) return 5;
  if ((b & 0xf0) == 0xf0) return 4;
  if ((b & 0xe0) == 0xe0) return 3;
  if ((b & 0xc0) == 0xc0) return 2;
  return 1;
}

int gui_edit::last_char_length(const str& text) {
  int last = 0;
  for (int p = 0; p < text.length(); p += last) last = utf8_char_length(text.substr(p));
  return last;
}

bool gui_edit::is_dial_char(const str& text) { return is_dial_key(text); }

bool gui_edit::is_valid_ip_address(const str& text) { return is_valid_ip_address(text, ipv6_network()); }

bool gui_edit::is_valid_ip_address(const str& text, bool ipv6_network) {
  if (ipv6_network) return ip_from_text(text).length() == 16;
  for (int k = 0; k < 4; ++k) {
    str part = text.field_by_set(k, ".");
    if (part.empty() || !part.is_number()) return false;
    str digits = part.trim();
    int value = part.to_int(-1);
    if (value < 0 || value > 255) return false;
    if (digits.length() >= 2 && digits[0] == '0') return false;
    if (k == 0 && value == 0) return false;
  }
  return text.field_by_set(4, ".").empty();
}

bool gui_edit::ipv6_network() { return setting(sid::ip_adr).count_char(':') >= 2; }

bool gui_edit::is_valid_host_address(const str& text) {
  if (!is_valid_ip_address(text, ipv6_network()) || text == "255.255.255.255") return false;
  int a[4], m[4];
  address_parts(text, a);
  if (a[0] >= 224 || a[0] == 127) return false;
  address_parts(setting(sid::netmask), m);
  return fits_subnet(a, m);
}

bool gui_edit::is_valid_netmask(const str& text) {
  if (!is_valid_ip_address(text, ipv6_network())) return false;
  int a[4], m[4];
  address_parts(text, m);
  if (m[0] != 255) return false;
  if (m[1] == 255 && m[2] == 255 && m[3] >= 253) return false;
  // The ones of a mask must be contiguous.
  uint32_t bits = (static_cast<uint32_t>(m[0]) << 24) | (static_cast<uint32_t>(m[1]) << 16) |
                  (static_cast<uint32_t>(m[2]) << 8) | static_cast<uint32_t>(m[3]);
  uint32_t inverted = ~bits;
  if ((inverted & (inverted + 1)) != 0) return false;
  address_parts(setting(sid::ip_adr), a);
  return fits_subnet(a, m);
}

str gui_edit::pad_ip_address(const str& text) {
  str out;
  for (int k = 0; k < 4; ++k) {
    str part = text.field(k, '.').trim();
    if (part.empty()) part = "0";
    if (k > 0) out += ".";
    out += (part + "  ").left(3);
  }
  return out;
}

str gui_edit::strip_ip_address(const str& text) {
  str out;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) out += ".";
    out += text.field(k, '.').trim();
  }
  return out;
}

void gui_edit::edit_ip_address_key(const str& key, str& text, int& cursor) {
  if (key_is(key, {"LEFT", "F_LEFT", "F_DLEFT"})) {
    cursor = stop_before(text, cursor);
  } else if (key_is(key, {"RIGHT", "F_RIGHT", "F_DRIGHT"})) {
    cursor = stop_after(text, cursor);
  } else if (key == "#" || key == "*") {
    for (int p = cursor + 1; p < text.length(); ++p) {
      if (text[p] != '.') continue;
      cursor = stop_after(text, p);
      break;
    }
  } else if (key == "F_BACK") {
    cursor = stop_before(text, cursor);
    if (cursor < 0 || cursor >= text.length() || text.length() != kPaddedLength) return;
    int start = cursor / 4 * 4;
    str part = text.substr(start, 3);
    int at = cursor - start;
    if (at > 2) return;
    part = (part.left(at) + part.substr(at + 1) + " ").left(3);
    if (part == "   ") part = "0  ";
    text = text.left(start) + part + text.substr(start + 3);
  } else if (key == "CLEAR" || key == "F_CLEAR") {
    text = kClearedAddress;
    cursor = 0;
  } else if (key.length() == 1 && is_digit(key[0])) {
    if (cursor < 0 || cursor >= text.length()) return;
    str changed = text.left(cursor) + key + text.substr(cursor + 1);
    if (!is_valid_ip_address(normalize_ipv4_text(strip_ip_address(changed)), false)) return;
    text = changed;
    cursor = stop_after(text, cursor);
  }
}

void gui_edit::load_input_mode() {
  if (settings_.setting_bool(sid::block_url_dialing, -1)) {
    input_mode = text_mode::digits;
    return;
  }
  str mode = setting(sid::edit_alpha_mode);
  if (mode.equals(str("abc"), true)) input_mode = text_mode::lower;
  else if (mode.equals(str("ABC"), true) || mode.equals(str("cyr"), true) || mode.equals(str("heb"), true))
    input_mode = text_mode::upper;
  else
    input_mode = text_mode::digits;
}

void gui_edit::store_input_mode() {
  settings* store = settings_.store();
  if (store == nullptr) return;
  store->set_value(sid::edit_alpha_mode, input_mode_name());
}

text_mode gui_edit::next_input_mode(text_mode mode) {
  if (mode == text_mode::digits) return text_mode::lower;
  if (mode == text_mode::lower) return text_mode::upper;
  return text_mode::digits;
}

void gui_edit::cycle_input_mode() {
  input_mode = next_input_mode(input_mode);
  if (machine_.state == gui_state::edit_number) store_input_mode();
}

int gui_edit::input_mode_softkey() const {
  const text_mode next = next_input_mode(input_mode);
  if (next == text_mode::lower) return fkey_enum::lower_mode;
  if (next == text_mode::upper) return fkey_enum::upper_mode;
  return fkey_enum::digits_mode;
}

void gui_edit::edit_mode_timeout() {
  if (!(settings_.setting_bool(sid::block_url_dialing, -1) && machine_.state == gui_state::edit_number))
    cycle_input_mode();
  machine_.DisplayState();
}
