#include "gui/base/key_label.h"

#include "fkeys/variable_store.h"

namespace {

int width_default(int type) {
  if (type == Type::prism) return 80;
  if (type == Type::springboard) return 70;
  return 90;
}

constexpr int kHeightDefault = 25;

// The number of a text, or `fallback` when it holds none.
int number_or(const str& text, int fallback) {
  str t = text.trim();
  if (t.empty() || !((t[0] >= '0' && t[0] <= '9') || t[0] == '-' || t[0] == '+')) return fallback;
  return t.to_int(fallback);
}

}  // namespace

str str_list_at(const list<str>& l, int n) {
  const str* p = n >= 0 ? l.at(n) : nullptr;
  return p != nullptr ? *p : str();
}

str key_label_variable(const VariableStore& store, const str& prefix, const str& name, const str& suffix,
                       int index) {
  const str names[4] = {prefix + name + suffix, prefix + name, name + suffix, name};
  if (index == 0)
    for (const str& n : names)
      if (store.HasVariable(n)) return store.GetVariable(n);
  for (const str& n : names)
    if (store.HasArray(n)) return str_list_at(store.GetArray(n), index);
  return str();
}

void key_label::parse(key_label& label, const VariableStore& store, int type, int index, int version) {
  str prefix = Type::IsValid(type) ? Type::ToString(type) + "_" : str();
  str suffix = Version::IsValid(version) ? "_" + Version::ToString(version) : str();
  auto var = [&](const char* name) { return key_label_variable(store, prefix, name, suffix, index); };
  label.text = var("label");
  if (label.text.empty()) return;
  if (type != Type::prism && type != Type::springboard && type != Type::vkey) return;
  label.x = number_or(var("label_x"), 0);
  label.y = number_or(var("label_y"), 0);
  label.width = number_or(var("label_width"), width_default(type));
  int align = Alignment::FromString(var("label_align"));
  label.alignment = align == Alignment::End() ? static_cast<int>(Alignment::center) : align;
  if (type == Type::prism) return;
  label.height = number_or(var("label_height"), kHeightDefault);
  list<str> fields = var("label_rgba").tokenize(" ", " \t\r\n", true);
  int values[4] = {0, 0, 0, 255};
  int k = 0;
  for (const str& f : fields) {
    if (k >= 4) break;
    values[k++] = f.to_int(0);
  }
  label.red = static_cast<uint8_t>(values[0] & 0xff);
  label.green = static_cast<uint8_t>(values[1] & 0xff);
  label.blue = static_cast<uint8_t>(values[2] & 0xff);
  label.alpha = static_cast<uint8_t>(values[3] & 0xff);
}
