#pragma once
// A function key's label as its XML definition describes it: text,
// position, size, alignment and colour, read from the key's variables under
// names made of the kind of key showing it and a variant, with fallbacks
// to less specific names.

#include <cstdint>

#include "contacts/contact_enums.h"
#include "core/list.h"
#include "core/str.h"

class VariableStore;

struct AlignmentTable {
  enum Value : int32_t { left, right, center };
  static constexpr int kEnd = 3;
  static constexpr const char* kTypeName = "Alignment";
  static constexpr const char* kNames[kEnd] = {"left", "right", "center"};
  static constexpr const char* kQualified[kEnd] = {"Alignment::left", "Alignment::right", "Alignment::center"};
};
using Alignment = enum_family<AlignmentTable>;

struct TypeTable {
  enum Value : int32_t { prism, springboard, context_key, lil, vkey };
  static constexpr int kEnd = 5;
  static constexpr const char* kTypeName = "Type";
  static constexpr const char* kNames[kEnd] = {"prism", "springboard", "context_key", "lil", "vkey"};
  static constexpr const char* kQualified[kEnd] = {"Type::prism", "Type::springboard", "Type::context_key",
                                                   "Type::lil", "Type::vkey"};
};
using Type = enum_family<TypeTable>;

struct VersionTable {
  enum Value : int32_t { when_left, when_right };
  static constexpr int kEnd = 2;
  static constexpr const char* kTypeName = "Version";
  static constexpr const char* kNames[kEnd] = {"when_left", "when_right"};
  static constexpr const char* kQualified[kEnd] = {"Version::when_left", "Version::when_right"};
};
using Version = enum_family<VersionTable>;

struct key_label {
  str text;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int alignment = Alignment::left;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;

  // Fills `label` from the key's variables for a kind of key, an array
  // index (0: plain variables first) and a variant (End(): none).
  static void parse(key_label& label, const VariableStore& store, int type, int index, int version);
};

// The variable prefix+name+suffix, then prefix+name, name+suffix, name;
// with an index (or none of them set) the arrays of those names instead.
str key_label_variable(const VariableStore& store, const str& prefix, const str& name, const str& suffix,
                       int index);
// The n-th element, or the empty text.
str str_list_at(const list<str>& l, int n);
