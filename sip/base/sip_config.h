#pragma once
// The settings that the SIP code reads: the stack and what it calls read
// the store the stack was handed.

#include "core/str.h"

class settings;

// The settings of one store as the SIP code reads them; without a store
// every setting reads as empty (a stack on its own). The store outlives it.
class sip_config {
 public:
  explicit sip_config(settings* store = nullptr) : store_(store) {}

  settings* store() const { return store_; }
  // The current text of a scalar setting.
  str setting(int id) const;
  // An indexed setting; identity i (0 to 11) is at index i + 1.
  str array_setting(int id, int index) const;
  // The setting read as a boolean ("on", "true", "yes", "1").
  bool setting_on(int id) const;
  bool array_setting_on(int id, int index) const;
  int setting_int(int id, int def) const;
  // The stored texts, before macros and address normalising: the key of a
  // memo of what is built from a setting.
  const str& setting_text(int id) const;
  const str& array_setting_text(int id, int index) const;

 private:
  settings* store_;
};
