// Reading settings: macro expansion, range checks and booleans.

#include <cstdint>

#include "core/text_util.h"
#include "core/var_set.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "settings/settings_private.h"

namespace {

const str kMacroOpen("$(");
const str kMacroClose(")");
const str kCrLfLt("\r\n<");

struct int_range {
  int id;
  int min;
  int max;
  int def;  // -1 for outgoing_identity: follows active_line
  bool use_default;
};

constexpr int_range kRanges[] = {
    {sid::codec_tos, 4, 255, 160, true},
    {sid::signaling_tos, 4, 255, 160, true},
    {sid::http_port, 0, 65535, 80, false},
    {sid::https_port, 0, 65535, 443, false},
    {sid::active_line, 1, 12, 1, false},
    {sid::outgoing_identity, 1, 12, -1, false},
    {sid::vol_speaker, 2, 14, 8, false},
    {sid::vol_ringer, 1, 15, 10, false},
    {sid::vol_handset, 1, 15, 13, false},
    {sid::vol_headset, 1, 15, 10, false},
    {sid::log_level, -1, 9, 5, false},
    {sid::auto_redial_value, 1, 3600, 10, false},
    {sid::max_boot_delay, 0, 3600, 0, false},
    {sid::csta_challenge, 0, 2, 0, false},
    {sid::settings_cyclic_store_timer, 0, 595, 0, false},
    {sid::backlight_idle, 0, 15, 8, false},
    {sid::dtmf_volume, 0, 15, 8, false},
    {sid::dtmf_micro_delay, 0, 1000, 0, false},
    {sid::sip_health_check_base_time, 0, 86400, 30, false},
    {sid::sip_health_check_max_time, 0, 1209600, 600, false},
    {sid::sip_health_check_static_time, 0, 1209600, 300, false},
    {sid::sip_quarantine_max_time, 0, 1209600, 600, false},
    {sid::sip_quarantine_static_time, 0, 1209600, 1800, false},
};

}  // namespace

bool setting_has_macro_reference(const str& text) {
  return text.contains(kMacroOpen, true) && text.contains(kMacroClose, true);
}

namespace {

// Up to four bytes as one little-endian word, letters folded to lower
// case by their 0x20 bit (only 'A'-'Z' and 'a'-'z' then match a letter).
constexpr std::uint32_t word_of(const char* d, int n) {
  std::uint32_t w = 0;
  for (int i = 0; i < n; ++i) w |= static_cast<std::uint32_t>(static_cast<unsigned char>(d[i]) | 0x20) << (8 * i);
  return w;
}

// The fixed words, picked by length first, their letters compared without
// case as str == compares them: 1 true, 0 false, -1 none.
[[gnu::always_inline]] inline int bool_word(const str& text) {
  const char* d = text.data();
  switch (text.length()) {
    case 1:
      return d[0] == '1' ? 1 : d[0] == '0' ? 0 : -1;
    case 2: {
      const std::uint32_t w = word_of(d, 2);
      return w == word_of("on", 2) ? 1 : w == word_of("no", 2) ? 0 : -1;
    }
    case 3: {
      const std::uint32_t w = word_of(d, 3);
      return w == word_of("yes", 3) ? 1 : w == word_of("off", 3) ? 0 : -1;
    }
    case 4:
      return word_of(d, 4) == word_of("true", 4) ? 1 : -1;
    case 5:
      return word_of(d, 4) == word_of("fals", 4) && (d[4] | 0x20) == 'e' ? 0 : -1;
    default:
      return -1;
  }
}

// Out of line, so that the fixed words need no frame for its texts.
[[gnu::noinline]] bool is_language_yes(const str& text) {
  str yes = get_text(lang_yes);
  str on = get_text(lang_on);
  return (!yes.empty() && text == yes) || (!on.empty() && text == on);
}

}  // namespace

bool parse_bool(const str& text, bool allow_language_words) {
  int word = bool_word(text);
  if (word >= 0) return word == 1;
  if (!allow_language_words || text.empty()) return false;  // no language word is empty
  return is_language_yes(text);
}

const str& bool_to_setting_text(bool flag) { return flag ? StrConst::kOn : StrConst::kOff; }

// Resolves one $(reference) of a macro read for the setting in the context.
str settings::expand(const str& stored, const str& name, int index) {
  var_set context;
  context.texts.insert("param_name", name);
  if (index >= 0) context.numbers.insert("param_index", index);
  auto resolve = [this](const str& ref, const var_set& ctx) -> str {
    const str* pn = ctx.texts.find("param_name");
    str param_name = pn ? *pn : str();
    const int* pi = ctx.numbers.find("param_index");
    int param_index = pi ? *pi : -1;
    if (pi != nullptr) {
      str base, idx;
      split_indexed_name(ref, base, idx);
      if (base == param_name && !idx.empty() && idx.to_int(0) == param_index) return ref;
    }
    if (ref == param_name) return ref;
    // Macros that refer to each other in a ring end here.
    if (expand_depth_ >= kMaxMacroDepth) return ref;
    str out;
    bool allow_secret = is_masked_name(param_name);
    ++expand_depth_;
    bool found = get_by_name(ref, out, param_index, allow_secret);
    --expand_depth_;
    return found ? out : ref;
  };
  str result = apply_expansion(stored.substr(1), resolve, kMacroOpen, kMacroClose, context, false);
  if (result.starts_with(kCrLfLt, true)) result = result.substr(2);
  return result;
}

namespace {

// last_value takes a value read, unless it holds that text already.
inline void mark_read(setting_value& r, const str& value) {
  if (r.last_value.data() != value.data() || r.last_value.length() != value.length()) r.last_value = value;
}

// A read at `at` writes, kept for the reads that follow unless it ran
// inside another macro's expansion: that one may have stopped at the depth
// limit, which a read of its own would not reach.
inline void keep_read(setting_value& r, uint64_t at, bool kept) {
  r.read_word = bool_word(r.last_value);
  r.read_at = kept ? at : 0;
}

}  // namespace

// A kept read answers again, but not a macro's inside another expansion:
// there the expansion runs with the depth that is left, as it always has.
inline bool settings::answers_again(const setting_value& r) const {
  return r.read_at == writes_ && (expand_depth_ == 0 || !setting_has_macro(r.value));
}

[[gnu::always_inline]] inline const setting_value& settings::read_scalar(int id) {
  const setting_value& r = scalars_[id];
  return answers_again(r) ? r : reread_scalar(id);
}

const setting_value& settings::reread_scalar(int id) {
  setting_value& r = scalars_[id];
  const uint64_t at = writes_;
  if (!setting_has_macro(r.value)) {
    mark_read(r, r.value);
    keep_read(r, at, true);
    return r;
  }
  const bool outermost = expand_depth_ == 0;
  str result = validate_value(id, expand(r.value, r.name, -1));
  r.last_value = result;
  keep_read(r, at, outermost);
  return r;
}

str settings::get_value(int id) {
  if (static_cast<unsigned>(id) >= static_cast<unsigned>(kScalarSettingCount)) return str();
  return read_scalar(id).last_value;
}

// The stored value normalized as normalize_ip_value does; parsed again
// only when the stored text differs from the one of the last read.
const str& settings::normalized_address_value(array_setting& a, int index) {
  if (!a.addresses) a.addresses = std::make_unique<normalized_address[]>(a.count());
  normalized_address& n = a.addresses[index - a.first];
  const str& stored = a.elements[index - a.first].value;
  if (!n.stored.equals(stored, true)) {
    n.stored = stored;
    n.normal = stored;
    normalize_ip_value(n.normal);
  }
  return n.normal;
}

[[gnu::always_inline]] inline const setting_value& settings::read_element(int id, int index) {
  const array_setting& a = arrays_[id];
  const setting_value& e = a.elements[index - a.first];
  return answers_again(e) ? e : reread_element(id, index);
}

const setting_value& settings::reread_element(int id, int index) {
  array_setting& a = arrays_[id];
  setting_value& e = *a.element(index);
  const uint64_t at = writes_;
  const bool outermost = expand_depth_ == 0;
  mark_read(e, is_ip_array_setting(id) ? normalized_address_value(a, index) : e.value);
  bool kept = true;
  if (setting_has_macro(e.last_value)) {
    str result = expand(e.last_value, a.name, index);
    e.last_value = result;
    kept = outermost;
  }
  keep_read(e, at, kept);
  return e;
}

str settings::get_array_value(int id, int index) {
  if (!array_in_range(id, index)) return str();
  return read_element(id, index).last_value;
}

bool settings::get_any_value(int id, int index, str& out) {
  if (index < 0) {
    if (static_cast<unsigned>(id) >= static_cast<unsigned>(kScalarSettingCount)) return false;
    out = get_value(id);
    return true;
  }
  if (static_cast<unsigned>(id) >= static_cast<unsigned>(kArraySettingCount)) return false;
  out = get_array_value(id, index);
  return true;
}

bool settings::get_bool(int id, int index) {
  const setting_value* r = nullptr;
  if (index < 0) {
    if (static_cast<unsigned>(id) < static_cast<unsigned>(kScalarSettingCount)) r = &read_scalar(id);
  } else if (array_in_range(id, index)) {
    r = &read_element(id, index);
  }
  if (r == nullptr) return false;
  if (r->read_word >= 0) return r->read_word == 1;
  return !r->last_value.empty() && is_language_yes(r->last_value);
}

int settings::get_int(int id, int def) {
  if (static_cast<unsigned>(id) >= static_cast<unsigned>(kScalarSettingCount)) return def;
  return read_scalar(id).last_value.to_int(def);
}

bool settings::get_on(int id) {
  return static_cast<unsigned>(id) < static_cast<unsigned>(kScalarSettingCount) && read_scalar(id).read_word == 1;
}

bool settings::get_array_on(int id, int index) {
  return array_in_range(id, index) && read_element(id, index).read_word == 1;
}

str settings::get_raw_any(int id, int index) const {
  if (index < 0) return id >= 0 && id < kScalarSettingCount ? scalars_[id].value : str();
  return get_array_raw(id, index);
}

str settings::get_array_raw(int id, int index) const { return get_array_raw_value(id, index); }

const str& settings::get_raw_value(int id) const {
  if (id < 0 || id >= kScalarSettingCount) return StrConst::kEmpty;
  return scalars_[id].value;
}

const str& settings::get_array_raw_value(int id, int index) const {
  if (!array_in_range(id, index)) return StrConst::kEmpty;
  const array_setting& a = arrays_[id];
  return a.elements[index - a.first].value;
}

bool settings::needs_expansion(int id, int index) const {
  if (index < 0) return id >= 0 && id < kScalarSettingCount && setting_has_macro(scalars_[id].value);
  return array_in_range(id, index) && setting_has_macro(get_array_raw_value(id, index));
}

str settings::validate_value(int id, const str& text) {
  for (const int_range& r : kRanges) {
    if (r.id != id) continue;
    int def = r.def;
    if (def < 0) def = get_value(sid::active_line).to_int(1);
    return get_int_checked(id, text, r.min, r.max, def, r.use_default);
  }
  return text;
}

str settings::get_int_checked(int id, const str& text, int min, int max, int def,
                              bool use_default) {
  const str& name = scalars_[id].name;
  if (text.empty()) {
    SET_LOG(LOG_CRITIC, "Warning: setting '%s' not set, using default\n", name.c_str());
    return str(def, 0);
  }
  if (!text.is_number()) {
    SET_LOG(LOG_CRITIC, "Warning: setting '%s' invalid, using default\n", name.c_str());
    return str(def, 0);
  }
  str digits = text.trim();
  bool negative = digits.starts_with("-", true);
  // More digits than a long holds: far beyond either bound.
  long n = digits.length() > 18 ? (negative ? -2147483648L * 4 : 2147483647L * 4) : digits.to_long();
  if (n < min) {
    if (use_default) {
      SET_LOG(LOG_ALERT, "Warning: setting '%s' less than min, using default\n", name.c_str());
      return str(def, 0);
    }
    SET_LOG(LOG_ALERT, "Warning: setting '%s' less than min, using min\n", name.c_str());
    return str(min, 0);
  }
  if (n > max) {
    if (use_default) {
      SET_LOG(LOG_ALERT, "Warning: setting '%s' greater than max, using default\n", name.c_str());
      return str(def, 0);
    }
    SET_LOG(LOG_ALERT, "Warning: setting '%s' greater than max, using max\n", name.c_str());
    return str(max, 0);
  }
  return text;
}
