// Language texts: constant key tables sorted by key, text tables by id and the
// custom-text map of the phone.

#include "settings/language.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "core/log.h"
#include "settings/settings.h"
#include "settings/settings_host.h"

namespace {

struct key_entry {
  int id;
  const char* key;
};

constexpr bool key_less(const key_entry& a, const key_entry& b) {
  // Plain byte order, bytes compared as unsigned values.
  return std::string_view(a.key) < std::string_view(b.key);
}

template <size_t N>
constexpr bool is_sorted_by_key(const std::array<key_entry, N>& table) {
  for (size_t i = 1; i < N; ++i)
    if (!key_less(table[i - 1], table[i])) return false;
  return true;
}

// The tables are built from arrays (std::to_array): deducing a std::array
// of this many elements nests deeper than some compilers allow.
#define GUI_KEY(id, key) key_entry{id, #key},
#define WEB_KEY(id, key)
constexpr auto kGuiKeys = std::to_array<key_entry>({
#include "settings/language_keys.def"
});
#undef GUI_KEY
#undef WEB_KEY
#define GUI_KEY(id, key)
#define WEB_KEY(id, key) key_entry{id, #key},
constexpr auto kWebKeys = std::to_array<key_entry>({
#include "settings/language_keys.def"
});
#undef GUI_KEY
#undef WEB_KEY

static_assert(is_sorted_by_key(kGuiKeys), "GUI keys must be sorted");
static_assert(is_sorted_by_key(kWebKeys), "web keys must be sorted");

constexpr int kGuiItems = lang_no_item;
constexpr int kWebItems = wlang_no_item;

struct catalogue {
  const key_entry* keys;
  int key_count;
  str* texts;
  int items;
  int level;  // log level of its messages
};

str* gui_texts() {
  static str* t = new str[kGuiItems];
  return t;
}
str* web_texts() {
  static str* t = new str[kWebItems];
  return t;
}

catalogue gui_cat() { return {kGuiKeys.data(), static_cast<int>(kGuiKeys.size()), gui_texts(), kGuiItems, LOG_DEBUG2}; }
catalogue web_cat() { return {kWebKeys.data(), static_cast<int>(kWebKeys.size()), web_texts(), kWebItems, LOG_ALERT}; }

int lookup(const catalogue& c, const str& key) {
  std::string_view k = key.view();
  const key_entry* end = c.keys + c.key_count;
  const key_entry* it = std::lower_bound(c.keys, end, k, [](const key_entry& e, std::string_view v) {
    return std::string_view(e.key) < v;
  });
  if (it != end && std::string_view(it->key) == k) return it->id;
  return -1;
}

void log_at(int level, const char* fmt, const char* fn, const char* arg) {
  if (log_get_level(0) >= level) log_printf(level, LOG_MOD_PHN, fmt, fn, arg);
}
void log_at(int level, const char* fmt, const char* fn, int arg) {
  if (log_get_level(0) >= level) log_printf(level, LOG_MOD_PHN, fmt, fn, arg);
}

str text_of(const catalogue& c, int id, const char* fn) {
  if (static_cast<unsigned>(id) < static_cast<unsigned>(c.items)) return c.texts[id];
  log_at(c.level, "%s: Illegal item id %d\n", fn, id);
  return str("...");
}

void install(const catalogue& c, const list<str>& pairs, const char* fn,
             int (*id_of)(const str&)) {
  if (pairs.count() % 2 != 0) {
    if (log_get_level(0) >= c.level)
      log_printf(c.level, LOG_MOD_PHN, "%s: language key-pair list has odd number of elements!\n", fn);
    return;
  }
  for (auto it = pairs.begin(); it.valid(); ++it) {
    const str& key = *it;
    ++it;
    int id = id_of(key);
    if (static_cast<unsigned>(id) < static_cast<unsigned>(c.items)) {
      c.texts[id] = *it;
    } else {
      log_at(c.level, "%s: Illegal item id %d\n", fn, id);
    }
  }
}

int gui_id_of(const str& key) { return get_lang_id(key); }
int web_id_of(const str& key) { return get_wlang_id(key); }

bool is_rtl(const str& language) { return language == "Hebrew" || language == "Arabic"; }

template <size_t N>
const char* key_of(const std::array<key_entry, N>& t, int id) {
  for (const key_entry& e : t)
    if (e.id == id) return e.key;
  return "";
}

}  // namespace

language_item get_lang_id(const str& key) {
  str k = key;
  if (key.length() >= 5 && key.left(5) == "lang_") k = key.substr(5);
  int id = lookup(gui_cat(), k);
  if (id < 0) {
    log_at(LOG_DEBUG2, "%s: Unknown item %s\n", "language_item get_lang_id(const str&)", key.c_str());
    return lang_no_item;
  }
  return static_cast<language_item>(id);
}

web_language_item get_wlang_id(str key) {
  if (key.length() >= 6 && key.substr(0, 6) == "wlang_") key = key.substr(6);
  int id = lookup(web_cat(), key);
  if (id < 0) {
    log_at(LOG_ALERT, "%s: Unknown item %s\n", "web_language_item get_wlang_id(str)", key.c_str());
    return wlang_no_item;
  }
  return static_cast<web_language_item>(id);
}

str get_text(int id) { return text_of(gui_cat(), id, "str get_text(language_item)"); }
str get_web_text(int id) { return text_of(web_cat(), id, "str get_web_text(web_language_item)"); }

str get_text_by_key(const settings* store, const str& key) {
  if (key.empty()) return str();
  str custom = custom_text(store, key);
  if (!custom.empty()) return custom;
  return get_text(get_lang_id(key));
}

str get_web_text_by_key(const settings* store, const str& key) {
  if (key.empty()) return str();
  str custom = custom_text(store, key);
  if (!custom.empty()) return custom;
  return get_web_text(get_wlang_id(key));
}

void set_text(const list<str>& pairs) {
  install(gui_cat(), pairs, "void set_text(const list<str>&)", gui_id_of);
}
void set_web_text(const list<str>& pairs) {
  install(web_cat(), pairs, "void set_web_text(const list<str>&)", web_id_of);
}

namespace {
// The installed language names of the phone around the store, or null.
const list<str>* installed_languages(settings& set, bool gui) {
  return set.host() != nullptr ? set.host()->language_names(gui) : nullptr;
}
}  // namespace

str get_language(settings& set, int index) {
  const list<str>* names = installed_languages(set, true);
  if (names != nullptr && index >= 0 && index < names->count()) return *names->at(index);
  log_at(LOG_DEBUG2, "%s: Illegal language index %d\n", "str get_language(int)", index);
  return str();
}

str get_web_language(settings& set, int index) {
  const list<str>* names = installed_languages(set, false);
  if (names != nullptr && index >= 0 && index < names->count()) return *names->at(index);
  log_at(LOG_ALERT, "%s: Illegal language index %d\n", "str get_web_language(int)", index);
  return str();
}

bool language_is_rtl(settings& set) { return is_rtl(set.get_value(sid::language)); }
bool web_language_is_rtl(settings& set) { return is_rtl(set.get_value(sid::web_language)); }

str custom_text(const settings* store, const str& key) {
  if (store == nullptr || !store->custom_texts.IsLoaded()) return str();
  const str* value = store->custom_texts.find(key);
  return value != nullptr ? *value : str();
}

bool gui_language_is_first(settings& set) {
  return set.host() != nullptr && set.host()->gui_language_index() == 0;
}

const char* lang_key_of(int id) { return key_of(kGuiKeys, id); }
const char* wlang_key_of(int id) { return key_of(kWebKeys, id); }
