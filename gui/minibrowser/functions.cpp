// Variable records (kind, name, handler, value), global or of the current
// context, and the `$` functions through which documents read the phone's
// state.

#include "core/encode.h"
#include "core/expr.h"
#include "core/text_util.h"
#include "gui/base/services.h"
#include "gui/calls/calls.h"
#include "gui/edit/edit.h"
#include "gui/fetch/fetch.h"
#include "gui/identities/identities.h"
#include "gui/minibrowser/browser.h"
#include "gui/state/state_machine.h"
#include "models/presence.h"
#include "settings/language.h"
#include "settings/settings.h"

namespace minibrowser {

namespace {

// The name first: most records share their kind.
bool record_matches(const mb_var& record, const str& kind, const str& name) {
  // An empty name or kind in the record stands for any. Comparing lengths first rejects most other
  // names without looking at their text.
  const int n = record.name.length();
  return (n == 0 || (n == name.length() && record.name == name)) && (record.kind.empty() || record.kind == kind);
}

// The bit of a record name among kNameBits, the same for every name that
// compares equal (ASCII case ignored, a NUL ends it): a name whose bit no
// global record has set matches none of them by name.
size_t name_bit(const str& name) {
  // FNV-1a over the lower-cased bytes, reduced to kNameBits. Different names may share a bit, so a
  // set bit only means the list must be searched. The folding has to agree with how str compares
  // names, or MbFindVar would pass over a record that matches.
  uint32_t h = 2166136261u;
  const char* p = name.data();
  for (int i = 0; i < name.length() && p[i] != 0; ++i) {
    char ch = p[i] >= 'A' && p[i] <= 'Z' ? static_cast<char>(p[i] - 'A' + 'a') : p[i];
    h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
  }
  return h % kNameBits;
}

// The first match in the order of adding wins, so a record without a name hides later ones of its
// kind. The pointer leads into the list and holds only until the list changes.
const mb_var* find_in(const list<mb_var>& records, const str& kind, const str& name) {
  for (const mb_var& record : records)
    if (record_matches(record, kind, name)) return &record;
  return nullptr;
}

str pair_value(const list<pair<str, str>>& pairs, const str& key) {
  str value;
  find_pair_value(pairs, key, value);
  return value;
}

const char* truth(bool flag) { return flag ? "true" : "false"; }

// "|start|...|end|"; empty for a step of 0, an empty first field or more
// than kMaxEnumValues values.
str enum_values(const str& arg) {
  str first;
  str rest;
  bool range = arg.split_at(":", first, rest);
  // A single field counts from 1: "3" gives "|1|2|3|". Two or three fields are start, end and
  // step: "2:8:3" gives "|2|5|8|".
  if (first.empty()) return str();
  long start = 1;
  long end = first.to_int(0);
  long step = 1;
  if (range) {
    str second;
    str third;
    rest.split_at(":", second, third);
    start = first.to_int(0);
    end = second.to_int(0);
    if (!third.empty()) step = third.to_int(0);
    if (step == 0) return str();
  }
  // The step's sign is fitted to the direction, so "3:1" counts down to "|3|2|1|". With start
  // equal to end the step turns negative, and the loop still yields that one value.
  if ((start < end) != (step > 0)) step = -step;
  long span = end > start ? end - start : start - end;
  long magnitude = step > 0 ? step : -step;
  // The count is worked out before any text is built, so a huge range costs nothing. For "2:8:3"
  // it is 6 / 3 + 1 = 3.
  if (span / magnitude + 1 > kMaxEnumValues) return str();
  str out("|");
  for (long v = start; (step > 0 && v <= end) || (step < 0 && v >= end); v += step) {
    out.append_decimal(v);
    out += '|';
  }
  return out;
}

}  // namespace

void browser::MbAddVar(const str& kind, const str& name, mb_var_handler handler, const str& value, bool global) {
  mb_var record;
  record.kind = kind;
  record.name = name;
  record.handler = std::move(handler);
  record.value = value;
  if (global) {
    // A record without a name matches every name.
    if (name.empty()) global_names_.set();
    else global_names_.set(name_bit(name));
    global_vars_.push_back(std::move(record));
    return;
  }
  // A variable of the current context needs one to live in, so adding it while none is open
  // creates a context.
  if (contexts_.empty()) push_context();
  current().vars.push_back(std::move(record));
}

void browser::MbRemoveVar(const str& kind, const str& name) {
  if (contexts_.empty()) return;
  list<mb_var>& vars = current().vars;
  for (auto it = vars.begin(); it.valid();) {
    // Compared exactly, without the wildcard meaning MbFindVar gives an empty field. Only the
    // current context's records are removed, never global ones, so the bits in global_names_ stay
    // right.
    if (it->kind == kind && it->name == name) it = vars.erase(it);
    else ++it;
  }
}

const mb_var* browser::MbFindVar(const str& kind, const str& name) const {
  // Global records come before those of the context, so a document cannot replace a `$` function
  // by adding a variable of the same name. The bit test spares the walk through the global list
  // for names that are not in it.
  const mb_var* record = global_names_.test(name_bit(name)) ? find_in(global_vars_, kind, name) : nullptr;
  if (record == nullptr && !contexts_.empty()) record = find_in(current().vars, kind, name);
  return record;
}

bool browser::MbHasAnyVars() const { return !global_vars_.empty() || (!contexts_.empty() && !current().vars.empty()); }

str browser::MbCallVar(const str& kind, const str& name, const str& arg, const str& arg2) {
  const mb_var* record = MbFindVar(kind, name);
  if (record == nullptr || !record->handler) return str();
  // Copies: the handler may remove the record.
  mb_var_handler handler = record->handler;
  // The handler gets this copy by reference; what it writes there is gone after the call and does
  // not change the record.
  str value = record->value;
  return handler(kind, name, arg, arg2, value);
}

str browser::MbCallGenerator(const str& kind, const str& name, const str& a, const str& b, str& extra) {
  const mb_var* record = MbFindVar(kind, name);
  if (record == nullptr || !record->handler) return str();
  mb_var_handler handler = record->handler;
  // Unlike in MbCallVar, the handler's last parameter is the caller's own `extra`, through which
  // it can hand back a second result. The record's value is not used.
  return handler(kind, name, a, b, extra);
}

int browser::count_calls(const str& state_name) {
  int state = line_status::call_state_from_name(state_name);
  // A name that comes out as own_state counts as no calls, without asking the channels.
  if (state == line_status::own_state) return 0;
  return calls_.count_channels(static_cast<line_status::call_state_e>(state), false);
}

void browser::register_dollar(const char* name, std::function<str(const str& arg)> fn) {
  // The wrapper passes on only the first argument. The record is global, so the function can be
  // called from any context and also when none is open.
  MbAddVar("$", name, [fn](const str&, const str&, const str& arg, const str&, str&) { return fn(arg); }, str(),
           true);
}

void browser::MbRegisterFunctions() {
  register_dollar("update_available", [this](const str&) { return str(truth(!fetch_.firmware_update_uri.empty())); });
  register_dollar("lines", [this](const str& arg) { return str(count_calls(arg), 0); });
  // Captured by reference, s stands for settings_ itself and not for this local name, so the
  // handlers can use it after this function has returned.
  gui_settings_view& s = settings_;
  // Identities count from 0 inside the phone and from 1 in documents.
  register_dollar("current_line", [&s](const str&) { return str(s.current_identity() + 1, 0); });
  register_dollar("user_displayname", [&s](const str& arg) {
    int n = arg.is_number() ? arg.to_int(0) : 0;
    // Anything but a number from 1 to 12 gives an empty text. An identity without a real name
    // shows its user name instead.
    if (n < 1 || n > 12) return str();
    str name = s.setting(aid::user_realname, n);
    return name.empty() ? s.setting(aid::user_name, n) : name;
  });
  register_dollar("display_type", [](const str&) { return str("monochrome"); });
  register_dollar("arch_series", [](const str&) { return str("qelt4XX"); });
  register_dollar("checkbox_property", [](const str&) { return str("none"); });
  register_dollar("lang", [&s](const str& arg) { return s.text_by_key(arg); });
  register_dollar("wlang", [&s](const str& arg) { return s.web_text_by_key(arg); });
  // This and the other functions that read the current context give an empty text when none is
  // open; current() needs one.
  register_dollar("var",
                  [this](const str& arg) { return has_context() ? pair_value(current().doc_vars, arg) : str(); });
  register_dollar("fragment",
                  [this](const str& arg) { return has_context() ? pair_value(current().fragment, arg) : str(); });
  register_dollar("set", [this](const str& arg) { return setting_for_document(arg); });
  register_dollar("setcache",
                  [this](const str& arg) { return has_context() ? pair_value(current().setting_cache, arg) : str(); });
  register_dollar("on_off", [&s](const str& arg) { return s.text(parse_bool(arg, true) ? lang_on : lang_off); });
  register_dollar("yes_no", [&s](const str& arg) { return s.text(parse_bool(arg, true) ? lang_yes : lang_no); });
  register_dollar("x_o", [](const str& arg) {
    // U+2611 (ballot box with check) or U+2610 (ballot box).
    return str(parse_bool(arg, true) ? "[\xe2\x98\x91]" : "[\xe2\x98\x90]");
  });
  register_dollar("condition", [this](const str& arg) { return str(evaluate_condition(arg, false) ? "1" : "0"); });
  register_dollar("edition", [&s](const str&) { return s.setting(sid::phone_type); });
  register_dollar("urlencode", [](const str& arg) { return url_encode(arg, true); });
  register_dollar("enum", [](const str& arg) { return enum_values(arg); });
  register_dollar("max_registrations", [](const str&) { return str("12"); });
  register_dollar("max_pkeys", [](const str&) { return str("12"); });
  register_dollar("sel", [this](const str&) { return selected_item_id(); });
  register_dollar("lastsel", [this](const str&) { return has_context() ? current().last_selected_id : str(); });
  register_dollar("presence_icon", [](const str& arg) { return Presence::MbPresenceIcon(arg); });
  register_dollar("edit_mode", [this](const str&) { return str(text_mode_number(input_mode()), 0); });
  register_dollar("next_edit_mode",
                  [this](const str&) { return str(text_mode_number(gui_edit::next_input_mode(input_mode())), 0); });
  register_dollar("current_input", [this](const str&) { return has_context() ? current().typed : str(); });
  register_dollar("empty", [](const str& arg) { return str(truth(arg.empty())); });
  register_dollar("list_size", [this](const str&) { return has_context() ? str(current().items.count(), 0) : str(); });
  register_dollar("create_url", [this](const str& arg) {
    str uri;
    // The URI stays empty unless a subscriber fills it in.
    events.raise(&browser_events::make_dial_uri, arg, uri);
    return url_encode(uri, true);
  });
  register_dollar("remove_cmd", [this](const str& arg) {
    // A copy, because subscribers change the text in place; with none subscribed the definition
    // comes back as it was.
    str command = arg;
    events.raise(&browser_events::remove_cmd, command);
    return command;
  });
  register_dollar("math_eval", [](const str& arg) {
    arith_expr expression(arg);
    // An expression that cannot be evaluated gives an empty text, which a document can tell from a
    // result of 0.
    return expression.valid() ? str(expression.value(), 0) : str();
  });
  register_dollar("show_feature", [&s](const str& arg) {
    // Only FEATURE_PARK_ORBIT can be shown, depending on the current identity; every other feature
    // name answers "false".
    bool shown = arg == "FEATURE_PARK_ORBIT" && gui_identities::touch_ocs_identity(s.current_identity() + 1);
    return str(truth(shown));
  });
  register_dollar("phone_state", [this](const str&) { return gui_state_machine::state_name(machine_.state); });
}

// $(set:...): a setting's value, only for a trusted document; password
// settings only while an expansion may reveal them. "?" for an unknown
// name.
str browser::setting_for_document(const str& name) {
  // An untrusted document gets an empty text for every name, not "?", so it cannot find out which
  // settings exist.
  if (!has_context() || !current().is_trusted()) return str();
  str value;
  if (!settings_.setting_by_name(name, value, current().reveal_passwords != 0)) return str("?");
  return value;
}

}  // namespace minibrowser
