// The descriptor tables, the records built from them, lookups by name and
// the per-record accessors.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "core/log.h"
#include "settings/settings.h"
#include "settings/settings_private.h"

namespace {

#define SCALAR(id, name, def, reboot, main, net, stack) \
  {id, #name, def, reboot, main, net, stack},
constexpr scalar_descriptor kScalarTable[] = {
#include "settings/setting_catalogue.def"
};
#undef SCALAR

#define ARRAY(id, name, first, end, def, reboot, user, fkey, phonebook, speeddial) \
  {id, first, end, #name, def, reboot, user, fkey, phonebook, speeddial},
constexpr array_descriptor kArrayTable[] = {
#include "settings/array_catalogue.def"
};
#undef ARRAY

constexpr int kScalarRows = static_cast<int>(sizeof(kScalarTable) / sizeof(kScalarTable[0]));
constexpr int kArrayRows = static_cast<int>(sizeof(kArrayTable) / sizeof(kArrayTable[0]));
static_assert(kScalarRows == 543);
static_assert(kArrayRows == 139);

const str kUnusedSetting("unused_setting");
const str kUnusedArraySetting("unused_array_setting");

// Case-blind sorted index of the catalogue names, built on first use. Ties
// (the ids without a descriptor all share one name) keep the lowest id.
struct name_index {
  struct entry {
    str name;
    int id;
  };
  std::array<entry, kScalarSettingCount> scalars;
  std::array<entry, kArraySettingCount> arrays;

  name_index() {
    for (int i = 0; i < kScalarSettingCount; ++i) scalars[i] = {kUnusedSetting, i};
    for (const scalar_descriptor& d : kScalarTable) scalars[d.id] = {str(d.name), d.id};
    for (int i = 0; i < kArraySettingCount; ++i) arrays[i] = {kUnusedArraySetting, i};
    for (const array_descriptor& d : kArrayTable) arrays[d.id] = {str(d.name), d.id};
    auto order = [](const entry& a, const entry& b) {
      if (str::less_nocase(a.name, b.name)) return true;
      if (str::less_nocase(b.name, a.name)) return false;
      return a.id < b.id;
    };
    std::sort(scalars.begin(), scalars.end(), order);
    std::sort(arrays.begin(), arrays.end(), order);
  }

  template <size_t N>
  static int lookup(const std::array<entry, N>& table, const str& name, int none) {
    auto it = std::lower_bound(table.begin(), table.end(), name, [](const entry& e, const str& n) {
      return str::less_nocase(e.name, n);
    });
    if (it != table.end() && it->name == name) return it->id;
    return none;
  }
};

const name_index& index() {
  static const name_index idx;
  return idx;
}

}  // namespace

const scalar_descriptor* scalar_descriptors(int& count) {
  count = kScalarRows;
  return kScalarTable;
}

const array_descriptor* array_descriptors(int& count) {
  count = kArrayRows;
  return kArrayTable;
}

int find_setting_linear(const settings& set, const str& name) {
  for (int i = 0; i < kScalarSettingCount; ++i)
    if (set.record(i).name == name) return i;
  return sid::no_setting;
}

settings::settings() {
  for (setting_value& r : scalars_) r.name = kUnusedSetting;
  for (array_setting& a : arrays_) a.name = kUnusedArraySetting;
  for (const array_descriptor& d : kArrayTable) {
    array_setting& a = arrays_[d.id];
    a.name = d.name;
    a.first = d.first;
    a.end = d.end;
    a.need_reboot = d.need_reboot;
    if (d.end > d.first) {
      a.elements.reset(new (std::nothrow) setting_value[d.end - d.first]);
      if (!a.elements) {
        log_printf(LOG_FATAL, LOG_MOD_SETTINGS, "settings: out of memory\n");
        std::abort();
      }
    }
  }
}

settings::~settings() {
  store_timer.stop();
  store_retry_timer_.stop();
  forward_timer.stop();
}

int settings::find_setting(const str& name) const {
  return name_index::lookup(index().scalars, name, sid::no_setting);
}

int settings::find_array_setting(const str& name) const {
  return name_index::lookup(index().arrays, name, aid::no_array_setting);
}

bool settings::is_default(int id) const {
  return id >= 0 && id < kScalarSettingCount && scalars_[id].is_default != 0;
}

bool settings::is_writable(int id) const {
  return id >= 0 && id < kScalarSettingCount && scalars_[id].writable != 0;
}

bool settings::array_is_default(int id, int index) const {
  if (!array_in_range(id, index)) return false;
  return arrays_[id].elements[index - arrays_[id].first].is_default != 0;
}

bool settings::array_is_writable(int id, int index) const {
  if (!array_in_range(id, index)) return false;
  return arrays_[id].elements[index - arrays_[id].first].writable != 0;
}

void settings::mark_array_default(int id, int index) {
  if (!array_in_range(id, index)) return;
  arrays_[id].elements[index - arrays_[id].first].is_default = 1;
}

void settings::set_array_all(int id, const str& value) {
  if (id < 0 || id >= kArraySettingCount) return;
  array_setting& a = arrays_[id];
  for (int i = a.first; i < a.end; ++i) write_record(a.elements[i - a.first], value);
}

void settings::reset_to_defaults(const str& groups) {
  bool all = groups.empty();
  bool g_main = groups.contains("main", true);
  bool g_net = groups.contains("net", true);
  bool g_stack = groups.contains("stack", true);
  for (const scalar_descriptor& d : kScalarTable) {
    if (!all && !(g_main && d.main) && !(g_net && d.net) && !(g_stack && d.stack)) continue;
    setting_value& r = scalars_[d.id];
    r.name = d.name;
    write_record(r, d.def);
    r.readable = 1;
    r.writable = 1;
    r.is_default = 1;
    r.need_reboot = d.need_reboot;
  }
  bool g_user = groups.contains("user", true);
  bool g_fkey = groups.contains("fkey", true);
  bool g_phonebook = groups.contains("phonebook", true);
  bool g_speeddial = groups.contains("speeddial", true);
  for (const array_descriptor& d : kArrayTable) {
    if (!all && !(g_user && d.user) && !(g_fkey && d.fkey) && !(g_phonebook && d.phonebook) &&
        !(g_speeddial && d.speeddial))
      continue;
    array_setting& a = arrays_[d.id];
    str base(d.name);
    str def(d.def);
    for (int i = a.first; i < a.end; ++i) {
      setting_value& e = a.elements[i - a.first];
      e.name = base + str(i, 0);
      write_record(e, def);
      e.writable = 1;
      e.readable = 1;
      e.is_default = 1;
    }
    a.need_reboot = d.need_reboot;
  }
  reset_presence_lists();
}
