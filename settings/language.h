#pragma once
// GUI and web texts by key, installed at run time from language documents.

#include "core/list.h"
#include "core/str.h"

class settings;

enum language_item : int {
#define GUI_KEY(id, key) lang_##key = id,
#define WEB_KEY(id, key)
#include "settings/language_keys.def"
#undef GUI_KEY
#undef WEB_KEY
  lang_no_item = 1273,  // what a failed key lookup gives
};

enum web_language_item : int {
#define GUI_KEY(id, key)
#define WEB_KEY(id, key) wlang_##key = id,
#include "settings/language_keys.def"
#undef GUI_KEY
#undef WEB_KEY
  wlang_no_item = 1249,  // what a failed key lookup gives
};

// Key to id; an optional "lang_" prefix (any case) is dropped, the rest is
// compared exactly. lang_no_item when unknown.
language_item get_lang_id(const str& key);
str get_text(int id);  // "..." outside the table
// The store's custom text of the key, else the text of the key's id
// (the table's text alone without a store).
str get_text_by_key(const settings* store, const str& key);
void set_text(const list<str>& pairs);  // key, text, key, text, ...
// The name of the store's installed GUI language at index (empty outside
// the list or without a phone around the store).
str get_language(settings& set, int index);
bool language_is_rtl(settings& set);

web_language_item get_wlang_id(str key);  // "wlang_" prefix
str get_web_text(int id);
str get_web_text_by_key(const settings* store, const str& key);
void set_web_text(const list<str>& pairs);
str get_web_language(settings& set, int index);
bool web_language_is_rtl(settings& set);

// The store's custom text of the key (empty without one).
str custom_text(const settings* store, const str& key);
bool gui_language_is_first(settings& set);

// The key of an id (empty for an id without a key); for tests and tools.
const char* lang_key_of(int id);
const char* wlang_key_of(int id);
